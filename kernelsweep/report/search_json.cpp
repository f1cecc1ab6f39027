/*
 * Builds the search sweep's JSON document from a settled SweepResult in one pass. It adds the
 * verdict, the setting, the host and each device, the datasets built and the AMD paths, then one
 * object per search run drawn from its scenario, record and tally. Device slots index
 * result.devices, so each dataset and run also carries the card's own device index. The document
 * is returned as text, not written.
 */
#include "kernelsweep/report/search_json.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/report/document_identity.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/search_lines.h"

namespace kernelsweep {

std::string searchJson(const SweepResult& result) {
    using json = nlohmann::ordered_json;
    const SweepSetting& setting = result.setting;
    const std::vector<DeviceInfo>& devices = result.devices;
    // ordered_json keeps keys in the order they are set, so the verdict stays first and every run
    // object lists its fields as written below.
    json document{{"verdict", verdictName(result.verdict)}};
    addDocumentSetting(document, setting);
    document["kind"] = "search";
    document["host"] = json{{"name", setting.placement.host}};
    json deviceList = json::array();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        json entry = deviceIdentityJson(devices[d], setting.placement);
        // The slot is the position in result.devices, which deviceResults follows too; runs and
        // datasets name their device by this slot.
        entry["slot"] = d;
        entry["verdict"] = verdictName(result.deviceResults.at(d).verdict);
        deviceList.push_back(entry);
    }
    document["devices"] = deviceList;
    json builtList = json::array();
    // devices.at checks the slot, so a build naming a slot past the devices list throws
    // std::out_of_range rather than reading past the end.
    for (const DatasetBuild& built : result.datasetsBuilt)
        builtList.push_back({{"device", built.deviceSlot},
                             {"device_index", devices.at(built.deviceSlot).index},
                             {"kernel", built.kernel},
                             {"verdict", verdictName(built.verdict)},
                             {"items", built.items},
                             {"matching", built.matching},
                             {"first_differing", built.firstDiffering}});
    document["datasets_built"] = builtList;
    document["amd_paths"] = amdPathsJson(result.amdPaths);
    json runList = json::array();
    for (const SearchRun& run : result.searchRuns) {
        const SearchScenario& s = run.scenario;
        const SearchRunRecord& r = run.record;
        const SearchTally& t = r.tally;
        json missed = json::array();
        // Hashes go out as hashText gives them, so the JSON and the text report show the same
        // digits.
        for (const NonceHash& m : t.missed) missed.push_back({{"nonce", m.nonce}, {"hash", hashText(m.hash)}});
        json falseOnes = json::array();
        for (const FalseSolution& f : t.falseSolutions)
            falseOnes.push_back({{"nonce", f.nonce}, {"hash", hashText(f.hash)}, {"outside_launch", f.outsideLaunch}});
        json windows = json::array();
        for (const NonceSpan& w : t.windows) windows.push_back({{"first", w.first}, {"count", w.count}});
        json hints = json::array();
        for (const Hint& hint : run.hints) hints.push_back(hint.text);
        json findings = json::array();
        for (const Finding& f : run.findings)
            findings.push_back({{"kind", f.kind},
                                {"file", f.file},
                                {"line", f.first.line},
                                {"other_line", f.second ? f.second->line : 0},
                                {"reports", f.count},
                                {"source", f.first.source}});
        json countFaults = json::array();
        for (const CountFault& f : t.countFaults)
            countFaults.push_back(
                {{"start_nonce", f.startNonce}, {"found", f.found}, {"required", f.required}, {"exact", f.exact}});
        // error takes the record's error, else the reason the run was not simulated, else why the
        // simulator stopped; with all three empty, it is an empty string. pages is items halved
        // with integer division, so 7 items give 3. Under solutions, "found" is reportedRight,
        // while "reported" is every reported solution. The simulator's build options and reason
        // are null, not empty strings, when unset.
        json entry = {
            {"kind", "search"},
            {"kernel", run.kernel},
            {"device", run.deviceSlot},
            {"device_index", devices.at(run.deviceSlot).index},
            {"scenario", s.name},
            {"purpose", s.purpose},
            {"verdict", verdictName(run.verdict)},
            {"error", !r.error.empty()            ? r.error
                      : !run.notSimulated.empty() ? run.notSimulated
                                                  : run.simulatorStop},
            {"dataset",
             {{"items", s.dataset.items},
              {"pages", s.dataset.items / 2},
              {"synthetic", s.dataset.synthetic},
              {"description", describeSearchDataset(s.dataset)}}},
            {"nonces", {{"start", s.start}, {"count", s.count}}},
            {"target", r.target},
            {"capacity", s.capacity},
            {"local_size", s.localSize},
            {"launches", t.launches},
            {"solutions",
             {{"expected", t.expected},
              {"found", t.reportedRight},
              {"reported", t.reported},
              {"missed", missed},
              {"missed_count", t.missedCount},
              {"missed_unnamed", t.missedUnnamed},
              {"false", falseOnes},
              {"false_count", t.falseCount},
              {"duplicates", t.duplicates}}},
            {"found_count", t.foundCount},
            {"count_faults", countFaults},
            {"unwritten_entries", t.unwrittenEntries},
            {"stray_entries", t.strayEntries},
            {"guard_words_written", t.guardWordsWritten},
            {"verified",
             {{"every_nonce", t.everyNonceVerified},
              {"nonces", t.verifiedNonces},
              {"windows", windows},
              {"text", verificationText(t)}}},
            {"hash_rate",
             {{"hashes_per_second", r.hashesPerSecond()},
              {"page_read_bound", run.boundHashesPerSecond},
              {"passes", run.passRates},
              {"cpu_device", run.cpuDevice}}},
            {"hints", hints},
            {"findings", findings},
            {"simulator_build_options",
             run.simulatorBuildOptions.empty() ? json(nullptr) : json(run.simulatorBuildOptions)},
            {"simulator_build_reason",
             run.simulatorBuildReason.empty() ? json(nullptr) : json(run.simulatorBuildReason)},
        };
        runList.push_back(entry);
    }
    document["runs"] = runList;
    // dump(2) indents by two spaces; the appended newline ends the last line.
    return document.dump(2) + "\n";
}

}  // namespace kernelsweep
