/*
 * Turns a sweep's result into an nlohmann ordered_json document, so keys come out in the order
 * they are inserted. sweepJson builds the device, scenario, notes and run arrays first, puts the
 * verdict first, then adds the setting through addDocumentSetting, then the host, lists and speed
 * figures, then amd_paths, and simulator fields only for a simulated sweep. runJson flattens one
 * run record together with its planned run and scenario. errorJson builds the smaller document for
 * a sweep that stopped before running.
 */
#include "kernelsweep/report/json_report.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/format/rate_text.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/document_identity.h"
#include "kernelsweep/report/simulator_report.h"
#include "kernelsweep/report/speed_report.h"
#include "kernelsweep/report/text_report.h"

namespace kernelsweep {
namespace {

using Json = nlohmann::ordered_json;

// A cache with no epoch gives JSON null instead of leaving the key out, so every run and scenario
// has the same keys.
Json optionalEpoch(const CacheChoice& cache) {
    return cache.epoch ? Json(*cache.epoch) : Json(nullptr);
}

Json runJson(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device) {
    const PlannedRun& run = plan.runs[record.run];
    const Scenario& scenario = plan.scenarios[run.scenario];
    // Keeps the run's first mismatches as recorded, with the expected and written words formatted
    // by wordText.
    Json mismatches = Json::array();
    for (const Mismatch& m : record.tally.firstMismatches)
        mismatches.push_back(Json{{"item", m.item},
                                  {"word", m.word},
                                  {"expected", wordText(m.expected)},
                                  {"got", wordText(m.got)},
                                  {"unwritten", m.unwritten}});
    Json ranges = Json::array();
    // Lists ranges in the order ordered() returns; the coarsened and join-distance keys below say
    // whether nearby ranges were merged.
    for (const MismatchRange& range : record.shape.ranges().ordered())
        ranges.push_back(Json{{"first", range.first},
                              {"last", range.last},
                              {"kind", mismatchKindKey(range.kind)},
                              {"items", range.items}});
    Json hints = Json::array();
    for (const Hint& hint : record.hints)
        hints.push_back(hint.text);
    // No rate for a run that wrote nothing (or took no measurable time): null, as the text gives none.
    const bool produced = record.tally.checked > record.tally.unwritten && record.kernelSeconds > 0;
    const Json rate = produced ? Json(static_cast<double>(record.tally.checked) / record.kernelSeconds) : Json(nullptr);
    std::vector<double> launchSeconds;
    for (double seconds : record.launchSeconds)
        launchSeconds.push_back(nanosecondRounded(seconds));
    // The pass is 1-based. macroSetJson is called once for each macro key, and only the sub-group
    // call receives run.subGroupSize.
    return Json{
        {"device_index", device.index},
        {"device", device.name},
        {"kernel", run.kernel},
        {"scenario", scenario.name},
        {"pass", run.pass + 1},
        {"epoch", optionalEpoch(scenario.cache)},
        {"cache_items", scenario.cache.items},
        {"start", scenario.start},
        {"count", scenario.count},
        {"local_size", run.local.size},
        {"local_size_declared_by_kernel", run.local.declaredByKernel},
        {"amd_macros", macroSetJson(run.macros)["amd_macros"]},
        {"wave_size", macroSetJson(run.macros)["wave_size"]},
        {"sub_group_size", macroSetJson(run.macros, run.subGroupSize)["sub_group_size"]},
        {"checked", record.tally.checked},
        {"matching", record.tally.matching},
        {"unwritten", record.tally.unwritten},
        {"written_outside", record.tally.writtenOutside()},
        {"guard_items_written", record.tally.guardItemsWritten},
        {"first_mismatches", mismatches},
        {"misplaced",
         record.misplaced ? Json{{"item", record.misplaced->item}, {"holds", record.misplaced->holds}} : Json(nullptr)},
        {"mismatch_ranges", ranges},
        {"mismatch_ranges_coarsened", record.shape.ranges().coarsened()},
        {"mismatch_ranges_join_distance", record.shape.ranges().joinDistance()},
        {"by_local_id", record.shape.byLocalId()},
        {"kernel_seconds", nanosecondRounded(record.kernelSeconds)},
        {"items_per_second", rate},
        {"launches", record.launchSeconds.size()},
        {"launch_seconds", launchSeconds},
        {"private_mem_bytes", record.kernelFigures.privateMemBytes},
        {"local_mem_bytes", record.kernelFigures.localMemBytes},
        {"preferred_work_group_size_multiple", record.kernelFigures.preferredMultiple},
        {"argument_types_compared", record.kernelFigures.argumentTypesCompared},
        {"signature_warnings", record.kernelFigures.signatureWarnings},
        {"hints", hints},
        {"verdict", verdictName(record.verdict)},
        {"error", record.error.empty() ? Json(nullptr) : Json(record.error)},
        {"rerun_command", record.rerunCommand.empty() ? Json(nullptr) : Json(record.rerunCommand)},
    };
}

}  // namespace

nlohmann::ordered_json sweepJson(const SweepResult& result) {
    const SweepPlan& plan = result.plan;
    const std::vector<DeviceInfo>& devices = result.devices;
    Json deviceList = Json::array();
    // deviceResults.at throws if there are fewer results than devices.
    for (std::size_t slot = 0; slot < devices.size(); ++slot) {
        Json entry = deviceIdentityJson(devices[slot], result.setting.placement);
        entry["verdict"] = verdictName(result.deviceResults.at(slot).verdict);
        deviceList.push_back(entry);
    }
    Json scenarios = Json::array();
    for (const Scenario& scenario : plan.scenarios)
        scenarios.push_back(Json{{"name", scenario.name},
                                 {"purpose", scenario.purpose},
                                 {"epoch", optionalEpoch(scenario.cache)},
                                 {"cache_items", scenario.cache.items},
                                 {"start", scenario.start},
                                 {"count", scenario.count},
                                 {"local_size", scenario.localSize},
                                 {"non_uniform", scenario.nonUniform}});
    // What the plan left out, each note's text without its "note: ".
    Json notes = Json::array();
    // Splits notes on newlines: find returns npos after the last line, and min clamps it to the
    // size. Empty lines are dropped, and the "note: " prefix is removed from lines that start with
    // it. For example, "note: a\n\nb" gives ["a", "b"].
    for (std::size_t at = 0; at < result.notes.size();) {
        const std::size_t end = std::min(result.notes.find('\n', at), result.notes.size());
        const std::string line = result.notes.substr(at, end - at);
        if (!line.empty()) notes.push_back(line.rfind("note: ", 0) == 0 ? line.substr(6) : line);
        at = end + 1;
    }
    Json runs = Json::array();
    // Runs are listed in the order of result.records.
    for (const RunRecord& record : result.records)
        runs.push_back(runJson(record, plan, devices.at(record.deviceSlot)));
    const HostFigures& host = result.host;
    // With no reference time, the host rate is 0 rather than null, unlike a run's
    // items_per_second.
    const double hostRate =
        host.referenceSeconds > 0 ? static_cast<double>(host.referenceItems) / host.referenceSeconds : 0;
    // Created with only the verdict, so that it is the document's first key.
    Json document{{"verdict", verdictName(result.verdict)}};
    addDocumentSetting(document, result.setting);
    // update overwrites existing keys and appends new ones after the setting's keys, in the listed
    // order.
    document.update(Json{
        {"host", Json{{"name", result.setting.placement.host},
                      {"reference_path", host.derivePath},
                      {"reference_items", host.referenceItems},
                      {"derived_items", host.derivedItems},
                      {"reference_seconds", nanosecondRounded(host.referenceSeconds)},
                      {"reference_items_per_second", hostRate}}},
        {"devices", deviceList},
        {"scenarios", scenarios},
        {"notes", notes},
        {"runs_planned", result.runsPlanned},
        {"interrupted", result.interrupted},
        {"runs", runs},
        {"speed", speedJson(result.speed, plan, devices)},
        {"comparisons", comparisonsJson(result.speed, plan, devices)},
        {"pace", paceJson(result.pace, devices)},
    });
    // Set after the update, so amd_paths follows pace in the output.
    document["amd_paths"] = amdPathsJson(result.amdPaths);
    // Simulator fields are added only for a simulated sweep, so a device sweep's document never
    // has them.
    if (result.setting.simulated) addSimulatorRunFields(document, result.records);
    return document;
}

nlohmann::ordered_json errorJson(const SweepSetting& setting, const std::vector<DeviceInfo>& devices,
                                 const std::string& error, const std::string& buildLog, const std::string& kind) {
    Json deviceList = Json::array();
    for (const DeviceInfo& device : devices)
        deviceList.push_back(deviceIdentityJson(device, setting.placement));
    // The error document has the same verdict, setting, host and devices keys as a sweep document.
    // Its build_log is null when there is no log.
    Json document{
        {"verdict", "error"},
        {"error", error},
        {"build_log", buildLog.empty() ? Json(nullptr) : Json(buildLog)},
    };
    addDocumentSetting(document, setting);
    // Placed after the setting's keys, and left out entirely when kind is empty.
    if (!kind.empty()) document["kind"] = kind;
    document["host"] = Json{{"name", setting.placement.host}};
    document["devices"] = deviceList;
    return document;
}

}  // namespace kernelsweep
