#include "kernelsweep/report/search_json.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/document_identity.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/search_lines.h"

namespace kernelsweep {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string searchJson(const SweepSetting& setting, const std::vector<DeviceInfo>& devices,
                       const std::vector<SearchRunJson>& runs, const std::vector<DatasetBuildJson>& datasets,
                       const std::string& verdict, const amd_paths::AmdPaths& amdPaths) {
    using json = nlohmann::ordered_json;
    const std::string sweepVerdict = lowerCase(verdict);
    json document{{"verdict", sweepVerdict}};
    addDocumentSetting(document, setting);
    document["kind"] = "search";
    document["host"] = json{{"name", setting.placement.host}};
    json deviceList = json::array();
    for (std::size_t d = 0; d < devices.size(); ++d) {
        bool failed = false;
        for (const SearchRunJson& run : runs) failed |= run.device == d && !run.passed();
        for (const DatasetBuildJson& built : datasets) failed |= built.device == d && !built.passed();
        json entry = deviceIdentityJson(devices[d], setting.placement);
        entry["slot"] = d;
        entry["verdict"] = failed ? "fail" : sweepVerdict == "interrupted" ? "interrupted" : "pass";
        deviceList.push_back(entry);
    }
    document["devices"] = deviceList;
    json builtList = json::array();
    for (const DatasetBuildJson& built : datasets)
        builtList.push_back({{"device", built.device},
                             {"device_index", devices.at(built.device).index},
                             {"kernel", built.kernel},
                             {"verdict", built.passed() ? "pass" : "fail"},
                             {"items", built.items},
                             {"matching", built.matching},
                             {"first_differing", built.firstDiffering}});
    document["datasets_built"] = builtList;
    document["amd_paths"] = amdPathsJson(amdPaths);
    json runList = json::array();
    for (const SearchRunJson& run : runs) {
        const SearchScenario& s = *run.scenario;
        const SearchRunRecord& r = *run.record;
        const SearchTally& t = r.tally;
        json missed = json::array();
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
        json entry = {
            {"kind", "search"},
            {"kernel", run.kernel},
            {"device", run.device},
            {"device_index", devices.at(run.device).index},
            {"scenario", s.name},
            {"purpose", s.purpose},
            {"verdict", run.passed() ? "pass" : "fail"},
            {"error", r.error.empty() ? run.simulatorStop : r.error},
            {"dataset", {{"items", s.dataset.items}, {"pages", s.dataset.items / 2}, {"synthetic", s.dataset.synthetic},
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
             {{"every_nonce", t.everyNonceVerified}, {"nonces", t.verifiedNonces}, {"windows", windows},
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
            {"simulator_build_reason", run.simulatorBuildReason.empty() ? json(nullptr) : json(run.simulatorBuildReason)},
        };
        runList.push_back(entry);
    }
    document["runs"] = runList;
    return document.dump(2) + "\n";
}

}  // namespace kernelsweep
