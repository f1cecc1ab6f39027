/*
 * Writes the text report to the stream given at construction, in call order: begin prints the
 * setting, placement, devices, kernel figures, AMD path lines, notes and scenarios; runFinished
 * prints each run's lines; hint prints late hints; end prints the closing lines. Each piece comes
 * from text_report and the other report helpers, which build the strings; this class only writes
 * them out. Single writes are not checked. The stream's error flag carries any failure to end,
 * which reports it through streamWritten. begin and runFinished flush, so progress shows while the
 * sweep is still running.
 */
#include "kernelsweep/report/text_reporter.h"

#include <algorithm>

#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/speed_report.h"
#include "kernelsweep/report/text_report.h"

namespace kernelsweep {

// Writes text; a failed write shows in ferror(out_) at the end.
void TextReporter::write(const std::string& text) {
    // The fwrite result is ignored. A short write sets the stream's error flag, which stays set
    // until end checks it.
    std::fwrite(text.data(), 1, text.size(), out_);
}

void TextReporter::begin(const SweepResult& result) {
    const SweepSetting& setting = result.setting;
    write(settingLine(setting.sweep.source, setting.sweep.kernels, setting.sweep.buildOptions));
    write(placementLine(setting.placement));
    for (const DeviceInfo& device : result.devices) {
        write(deviceLine(device));
        // The simulated device's figures say nothing about a real one.
        if (setting.simulated) continue;
        // Kernel names and device kernel figures are paired by index. The loop stops at the
        // shorter list, so extra entries on either side are skipped.
        for (std::size_t k = 0; k < setting.sweep.kernels.size() && k < device.kernels.size(); ++k)
            write(kernelFiguresLine(setting.sweep.kernels[k], device, device.kernels[k]));
    }
    write(amdPathsLines(result.amdPaths));
    // Each note wrapped to the terminal: the JSON keeps them whole.
    for (std::size_t at = 0; at < result.notes.size();) {
        const std::size_t end = std::min(result.notes.find('\n', at), result.notes.size());
        write(wrappedLine(result.notes.substr(at, end - at), "", "  "));
        at = end + 1;
    }
    for (const Scenario& scenario : result.plan.scenarios)
        write(scenarioLine(scenario));
    if (!setting.simulatorBuildOptions.empty())
        write(wrappedLine("built for the simulator with \"" + setting.simulatorBuildOptions +
                              "\": unoptimised, so that every access the source makes is simulated",
                          "  ", "    "));
    std::fflush(out_);
}

void TextReporter::runFinished(const SweepResult& result, const RunRecord& record) {
    // at() throws when deviceSlot is outside the device list, so a bad slot never reads past the
    // end.
    write(runLines(record, result.plan, result.devices.at(record.deviceSlot), result.setting.sweep.repeat));
    std::fflush(out_);
}

void TextReporter::hint(const SweepResult& result, const RunRecord& record, const Hint& hint) {
    write(lateHintLine(record, result.plan, result.devices.at(record.deviceSlot), hint));
}

std::string TextReporter::end(const SweepResult& result) {
    write(notRunHereLines(result.amdPaths));
    // Speed, per-device verdicts, the host reference and pace print only for a real device. The
    // final verdict prints either way.
    if (!result.setting.simulated) {
        write(speedLines(result.speed, result.plan, result.devices, result.setting.sweep.repeat, result.cutShort));
        for (std::size_t slot = 0; slot < result.devices.size(); ++slot)
            write(deviceVerdictLine(result.devices[slot], result.deviceResults.at(slot), result.runsPerDevice));
        write(hostReferenceLine(result.host.referenceItems, result.host.referenceSeconds));
        write(paceLine(result.pace, result.devices));
    }
    write(finalVerdictLine(result));
    std::string reason;
    // An empty string means success. Otherwise the message names why the stream failed.
    if (!streamWritten(out_, reason)) return "cannot write the report: " + reason;
    return "";
}

std::string TextReporter::stoppedBeforeRuns(const SweepResult&, const SweepStop&) {
    return "";
}

}  // namespace kernelsweep
