/*
 * Turns speed figures that arrive already computed into report text and nlohmann ordered_json.
 * speedLines builds a padded table from the SpeedSummary rows, then adds a warning for each row
 * with outliers, then calls comparisonLines for each comparison. comparisonLines in turn draws on
 * headlineRatio, comparisonVerdictText and shapesText. paceLine says whether the host or the
 * devices set the pace. speedJson, comparisonsJson and paceJson carry the same data as JSON. Text
 * and JSON both map device slots through deviceIndex and look up scenario names in the SweepPlan
 * by index, so the two outputs agree.
 */
#include "kernelsweep/report/speed_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

using Json = nlohmann::ordered_json;

// value with `significant` digits in all, at least one after none: 3 -> "1.73", "17.3", "173".
std::string significant(double value, int digits) {
    // Counts the digits before the point: 173 gives floor(2.24) + 1 = 3. A value below one counts
    // its leading zero as one whole digit.
    const int whole = value >= 1 ? static_cast<int>(std::floor(std::log10(value))) + 1 : 1;
    // At or above one, only the remaining digits go after the point. A value with more whole
    // digits than asked keeps them all: 12345 with 3 digits gives "12345".
    int decimals = std::max(digits - whole, 0);
    // Below one, the decimals reach digits places past the first nonzero digit: 0.0523 with 3
    // digits has floor(log10) = -2, so 3 - 1 + 2 = 4 decimals and "0.0523". Zero and negatives
    // skip this step and get digits - 1 decimals.
    if (value > 0 && value < 1) decimals = digits - 1 - static_cast<int>(std::floor(std::log10(value)));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A slot past the end of devices is shown as the slot number itself, so a device without a
// DeviceInfo still gets a number.
unsigned deviceIndex(const std::vector<DeviceInfo>& devices, std::size_t slot) {
    return slot < devices.size() ? devices[slot].index : static_cast<unsigned>(slot);
}

std::string percentText(double fraction) {
    // Gives two significant digits of the percentage: a fraction of 0.0523 gives "5.2%", and 0.123
    // gives "12%".
    return significant(fraction * 100, 2) + "%";
}

// A confidence as a percentage to at most two decimals: "93.75 %", "96.88 %", "50 %".
std::string confidenceText(double confidence) {
    char text[32];
    // %.2f always writes a point, so the trimming below stops there and never removes whole
    // digits: 100 % prints as "100.00" and trims to "100".
    std::snprintf(text, sizeof text, "%.2f", confidence * 100);
    std::string figure = text;
    // Trailing zeros go first, then a bare point: "50.00" becomes "50." and then "50".
    while (figure.back() == '0')
        figure.pop_back();
    if (figure.back() == '.') figure.pop_back();
    return figure + " %";
}

// "local 64 (reqd_work_group_size)" or "local 256".
std::string shapeText(std::uint32_t local, bool declared) {
    return "local " + std::to_string(local) + (declared ? " (reqd_work_group_size)" : "");
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "1 of 6 passes stands out (modified Z-score over 3.5): a busy machine?"
std::string outlierText(std::size_t outliers, std::size_t of, const char* one, const char* many) {
    // The noun agrees with the total and the verb with the outliers: 2 of 6 gives "2 of 6 passes
    // stand out".
    return std::to_string(outliers) + " of " + std::to_string(of) + " " + (of == 1 ? one : many) +
           (outliers == 1 ? " stands" : " stand") + " out (modified Z-score over 3.5): a busy machine?";
}

}  // namespace

double headlineRatio(const SpeedComparison& c) {
    // stats.passes counts the pass-by-pass ratios. When there are none, the ratio of the median
    // rates is used instead.
    return c.stats.passes > 0 ? c.stats.median : c.ratioMedian;
}

std::string shapesText(const SpeedComparison& c) {
    // The kernel's shape always reads "local N". The baseline gets that wording only when its size
    // is declared, and otherwise shows the bare size, as in "Init1 at 256".
    return c.kernel + " at " + shapeText(c.localSize, c.localDeclared) + ", " + c.baseline + " at " +
           (c.baselineLocalDeclared ? shapeText(c.baselineLocalSize, true) : std::to_string(c.baselineLocalSize));
}

std::string comparisonVerdictText(const SpeedComparison& c) {
    // A none verdict shows its reason in parentheses only when stats.why holds one.
    if (c.stats.verdict == SpeedVerdict::none) return c.stats.why.empty() ? "no verdict" : "no verdict (" + c.stats.why + ")";
    return speedVerdictName(c.stats.verdict);
}

std::string comparisonLines(const SpeedComparison& c, const std::string& scenario, const std::string& device) {
    // The headline count comes from c.passes. The detail line and the outlier line below go by
    // stats.passes, the ratios the statistics were computed from.
    std::string text = c.kernel + ": " + ratioText(headlineRatio(c)) + "\u00d7 " + c.baseline + " on " + scenario +
                       device + ", " + plural(c.passes, "pass", "passes") + ": " + comparisonVerdictText(c) + "\n";
    // The median, interval and σ need at least two pass-by-pass ratios, so a single ratio gets
    // only the headline.
    if (c.stats.passes > 1)
        text += "  pass by pass: median " + ratioText(c.stats.median) + ", " + confidenceText(c.stats.confidence) +
                " interval " + ratioText(c.stats.low) + "\u2013" + ratioText(c.stats.high) + "; least " +
                ratioText(c.stats.least) + ", greatest " + ratioText(c.stats.greatest) + ", \u03c3 " +
                ratioText(c.stats.sigma) + "\n";
    if (c.shapesDiffer()) text += "  launch shapes differ: " + shapesText(c) + "\n";
    // Outliers are reported out of stats.passes, the ratios they were found among.
    if (c.stats.outliers > 0) text += "  warning: " + outlierText(c.stats.outliers, c.stats.passes, "ratio", "ratios") + "\n";
    return text;
}

namespace {

}  // namespace

std::string rateFigure(double value) {
    return siFigure(value);
}

std::string ratioText(double ratio) {
    // Keeps three significant digits: 1.7321 gives "1.73", and 0.98234 gives "0.982".
    return significant(ratio, 3);
}

std::string speedLines(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                       unsigned repeat, bool interrupted) {
    // With no rows there is no heading either, so a sweep without timed rows adds nothing to the
    // text.
    if (speed.rows.empty()) return "";
    std::vector<std::vector<std::string>> table = {
        {"device", "kernel", "scenario", "passes", "min", "median", "max", "\u03c3", "spread"}};
    // Every cell is built as text first, so column widths can be measured over the header and the
    // rows alike.
    for (const SpeedRow& row : speed.rows)
        table.push_back({std::to_string(deviceIndex(devices, row.deviceSlot)), row.kernel,
                         plan.scenarios[row.scenario].name, std::to_string(row.passes), rateFigure(row.minRate),
                         rateFigure(row.medianRate), rateFigure(row.maxRate), rateFigure(row.sigma),
                         percentText(row.spread)});
    // Widths in characters as a terminal shows them (σ is two bytes, one column).
    const auto columns = [](const std::string& cell) {
        std::size_t count = 0;
        // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), which is one per code
        // point: σ is 0xCF 0x83 and counts once.
        for (unsigned char c : cell)
            count += (c & 0xC0) != 0x80;
        return count;
    };
    // widths[i] holds the widest cell of column i, header included, so the padding below is never
    // negative.
    std::vector<std::size_t> widths(table.front().size(), 0);
    for (const auto& cells : table)
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], columns(cells[i]));

    std::string text = interrupted ? "speed in items/s, over the passes that finished of " + std::to_string(repeat) +
                                         " planned (interrupted):\n"
                                   : "speed in items/s, over " + std::to_string(repeat) + " passes:\n";
    // Row 0 of table is the heading, so table row r shows speed.rows[r - 1].
    for (std::size_t r = 0; r < table.size(); ++r) {
        std::string line = "";
        // Every cell except the last is padded to its column width. The last is left bare so lines
        // carry no trailing spaces.
        for (std::size_t i = 0; i < table[r].size(); ++i)
            line += "  " + (i + 1 < table[r].size()
                                ? table[r][i] + std::string(widths[i] - columns(table[r][i]), ' ')
                                : table[r][i]);
        // The note goes after the last column, only on data rows, using the same r - 1 offset into
        // speed.rows.
        if (r > 0 && speed.rows[r - 1].tooShort)
            line += "  too short to time (" + secondsText(speed.rows[r - 1].medianSeconds) + "), not compared";
        text += line + "\n";
    }
    // Outlier warnings follow the whole table. The device is named only when there is more than
    // one device.
    for (const SpeedRow& row : speed.rows)
        if (row.outliers > 0)
            text += "warning: " + row.kernel + " on " + plan.scenarios[row.scenario].name +
                    (devices.size() > 1 ? " device " + std::to_string(deviceIndex(devices, row.deviceSlot)) : "") +
                    ": " + outlierText(row.outliers, row.passes, "pass", "passes") + "\n";
    // With a single device the suffix is empty, which is the "" or " device N" form that
    // comparisonLines expects.
    for (const SpeedComparison& c : speed.comparisons)
        text += comparisonLines(
            c, plan.scenarios[c.scenario].name,
            devices.size() > 1 ? " device " + std::to_string(deviceIndex(devices, c.deviceSlot)) : std::string());
    return text;
}

std::string paceLine(const SweepPace& pace, const std::vector<DeviceInfo>& devices) {
    // hostBound chooses the first word, but both wait times always appear. The line ends with a
    // newline and a two-space indent for what follows.
    std::string line = std::string(pace.hostBound() ? "host-bound" : "device-bound") + ": the devices waited " +
                       secondsText(pace.devicesWaited) + " for the host's items, the host " +
                       secondsText(pace.hostWaited) + " for the devices;\n  ";
    // The wait for a Cache the host builds (an epoch's takes about a second) is not the items';
    // a wait of a few milliseconds is left to the JSON.
    if (pace.cacheWaitMatters())
        line += "the devices also waited " + secondsText(pace.cacheWaited) + " for the host to build its Caches" +
                (pace.cacheBound() ? ", most of their wait" : "") + ";\n  ";
    // A host-bound sweep is summed up by the host's rate alone. Device rates are listed only when
    // the devices set the pace.
    if (pace.hostBound())
        return line + "the host derives " + rateFigure(pace.hostRate()) + " items/s on " +
               std::to_string(pace.hostCores) + (pace.hostCores == 1 ? " core\n" : " cores\n");
    for (std::size_t i = 0; i < pace.devices.size(); ++i) {
        const DeviceWork& device = pace.devices[i];
        // Devices are separated by commas, with none before the first.
        line += std::string(i == 0 ? "" : ", ") + "device " + std::to_string(deviceIndex(devices, device.deviceSlot)) +
                " checks " + rateFigure(device.rate()) + " items/s";
    }
    return line + "\n";
}

Json speedJson(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices) {
    // Json is ordered_json, so keys come out in the order written here rather than sorted.
    Json rows = Json::array();
    for (const SpeedRow& row : speed.rows)
        rows.push_back(
            Json{{"device_index", deviceIndex(devices, row.deviceSlot)},
                 {"kernel", row.kernel},
                 {"scenario", plan.scenarios[row.scenario].name},
                 {"passes", row.passes},
                 {"items_per_second", Json{{"min", row.minRate}, {"median", row.medianRate}, {"max", row.maxRate}}},
                 {"sigma", row.sigma},
                 {"spread", row.spread},
                 {"outliers", row.outliers},
                 {"local_size", row.localSize},
                 {"too_short_to_time", row.tooShort}});
    return rows;
}

// For each comparison, exactly one of verdict and no_verdict_because is null, depending on whether
// the verdict is none.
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
                            {"passes", c.passes},
                            {"ratio_sigma", c.stats.sigma},
                            {"ratio_pass_median", c.stats.median},
                            {"interval", Json{{"low", c.stats.low},
                                              {"high", c.stats.high},
                                              {"confidence", c.stats.confidence}}},
                            {"verdict", c.stats.verdict == SpeedVerdict::none
                                            ? Json(nullptr)
                                            : Json(speedVerdictName(c.stats.verdict))},
                            {"no_verdict_because", c.stats.verdict == SpeedVerdict::none ? Json(c.stats.why)
                                                                                          : Json(nullptr)},
                            {"outliers", c.stats.outliers},
                            {"local_size", c.localSize},
                            {"local_size_declared_by_kernel", c.localDeclared},
                            {"baseline_local_size", c.baselineLocalSize},
                            {"baseline_local_size_declared_by_kernel", c.baselineLocalDeclared},
                            {"shapes_differ", c.shapesDiffer()}});
    return list;
}

Json paceJson(const SweepPace& pace, const std::vector<DeviceInfo>& devices) {
    Json rates = Json::array();
    for (const DeviceWork& device : pace.devices)
        rates.push_back(
            Json{{"device_index", deviceIndex(devices, device.deviceSlot)}, {"items_per_second", device.rate()}});
    // Every wait is written whatever its size, including the cache wait that paceLine may leave
    // out. Host rate and cores are written even for a device-bound sweep.
    return Json{{"bound", pace.hostBound() ? "host" : "device"},
                {"devices_waited_seconds", pace.devicesWaited},
                {"cache_waited_seconds", pace.cacheWaited},
                {"host_waited_seconds", pace.hostWaited},
                {"host_items_per_second", pace.hostRate()},
                {"host_cores", pace.hostCores},
                {"devices", rates}};
}

}  // namespace kernelsweep
