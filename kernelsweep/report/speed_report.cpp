#include "kernelsweep/report/speed_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

using Json = nlohmann::ordered_json;

// value with `significant` digits in all, at least one after none: 3 -> "1.73", "17.3", "173".
std::string significant(double value, int digits) {
    const int whole = value >= 1 ? static_cast<int>(std::floor(std::log10(value))) + 1 : 1;
    int decimals = std::max(digits - whole, 0);
    if (value > 0 && value < 1) decimals = digits - 1 - static_cast<int>(std::floor(std::log10(value)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

unsigned deviceIndex(const std::vector<DeviceInfo>& devices, std::size_t slot) {
    return slot < devices.size() ? devices[slot].index : static_cast<unsigned>(slot);
}

std::string percentText(double fraction) {
    return significant(fraction * 100, 2) + "%";
}

}  // namespace

std::string rateFigure(double value) {
    return siFigure(value);
}

std::string ratioText(double ratio) {
    return significant(ratio, 3);
}

std::string speedLines(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                       unsigned repeat, bool interrupted) {
    if (speed.rows.empty()) return "";
    std::vector<std::vector<std::string>> table = {
        {"device", "kernel", "scenario", "passes", "min", "median", "max", "spread"}};
    for (const SpeedRow& row : speed.rows)
        table.push_back({std::to_string(deviceIndex(devices, row.deviceSlot)), row.kernel,
                         plan.scenarios[row.scenario].name, std::to_string(row.passes), rateFigure(row.minRate),
                         rateFigure(row.medianRate), rateFigure(row.maxRate), percentText(row.spread)});
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& cells : table)
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], cells[i].size());

    std::string text = interrupted ? "speed in items/s, over the passes that finished of " + std::to_string(repeat) +
                                         " planned (interrupted):\n"
                                   : "speed in items/s, over " + std::to_string(repeat) + " passes:\n";
    for (std::size_t r = 0; r < table.size(); ++r) {
        std::string line = "";
        for (std::size_t i = 0; i < table[r].size(); ++i)
            line += "  " + (i + 1 < table[r].size() ? padded(table[r][i], widths[i]) : table[r][i]);
        if (r > 0 && speed.rows[r - 1].tooShort)
            line += "  too short to time (" + secondsText(speed.rows[r - 1].medianSeconds) + "), not compared";
        text += line + "\n";
    }
    for (const SpeedComparison& c : speed.comparisons) {
        text += c.kernel + ": " + ratioText(c.ratioMedian) + "\u00d7 " + c.baseline + " (" + ratioText(c.ratioMin) +
                "\u2013" + ratioText(c.ratioMax) + ") on " + plan.scenarios[c.scenario].name;
        if (devices.size() > 1) text += " device " + std::to_string(deviceIndex(devices, c.deviceSlot));
        text += ", " + std::to_string(c.passes) + (c.passes == 1 ? " pass\n" : " passes\n");
    }
    return text;
}

std::string paceLine(const SweepPace& pace, const std::vector<DeviceInfo>& devices) {
    std::string line = std::string(pace.hostBound() ? "host-bound" : "device-bound") + ": the devices waited " +
                       secondsText(pace.devicesWaited) + " for the host's items, the host " +
                       secondsText(pace.hostWaited) + " for the devices;\n  ";
    if (pace.hostBound())
        return line + "the host derives " + rateFigure(pace.hostRate()) + " items/s on " +
               std::to_string(pace.hostCores) + (pace.hostCores == 1 ? " core\n" : " cores\n");
    for (std::size_t i = 0; i < pace.devices.size(); ++i) {
        const DeviceWork& device = pace.devices[i];
        line += std::string(i == 0 ? "" : ", ") + "device " + std::to_string(deviceIndex(devices, device.deviceSlot)) +
                " checks " + rateFigure(device.rate()) + " items/s";
    }
    return line + "\n";
}

Json speedJson(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices) {
    Json rows = Json::array();
    for (const SpeedRow& row : speed.rows)
        rows.push_back(
            Json{{"device_index", deviceIndex(devices, row.deviceSlot)},
                 {"kernel", row.kernel},
                 {"scenario", plan.scenarios[row.scenario].name},
                 {"passes", row.passes},
                 {"items_per_second", Json{{"min", row.minRate}, {"median", row.medianRate}, {"max", row.maxRate}}},
                 {"spread", row.spread},
                 {"too_short_to_time", row.tooShort}});
    return rows;
}

Json comparisonsJson(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices) {
    Json list = Json::array();
    for (const SpeedComparison& c : speed.comparisons)
        list.push_back(Json{{"device_index", deviceIndex(devices, c.deviceSlot)},
                            {"scenario", plan.scenarios[c.scenario].name},
                            {"kernel", c.kernel},
                            {"baseline", c.baseline},
                            {"ratio_median", c.ratioMedian},
                            {"ratio_min", c.ratioMin},
                            {"ratio_max", c.ratioMax},
                            {"passes", c.passes}});
    return list;
}

Json paceJson(const SweepPace& pace, const std::vector<DeviceInfo>& devices) {
    Json rates = Json::array();
    for (const DeviceWork& device : pace.devices)
        rates.push_back(
            Json{{"device_index", deviceIndex(devices, device.deviceSlot)}, {"items_per_second", device.rate()}});
    return Json{{"bound", pace.hostBound() ? "host" : "device"},
                {"devices_waited_seconds", pace.devicesWaited},
                {"host_waited_seconds", pace.hostWaited},
                {"host_items_per_second", pace.hostRate()},
                {"host_cores", pace.hostCores},
                {"devices", rates}};
}

}  // namespace kernelsweep
