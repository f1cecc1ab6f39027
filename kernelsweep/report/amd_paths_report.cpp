#include "kernelsweep/report/amd_paths_report.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/amd_paths/amd_targets.h"

namespace kernelsweep {
namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A line longer than a terminal's 120 columns, broken after a comma (or a
// space) into lines indented by two spaces. line ends in a newline.
std::string wrapped(const std::string& line) {
    constexpr std::size_t kColumns = 120;
    std::string out, rest = line.substr(0, line.size() - 1);
    while (rest.size() > kColumns) {
        std::size_t cut = rest.rfind(", ", kColumns - 1);
        std::size_t skip = 2;
        if (cut == std::string::npos || cut < 20) {
            cut = rest.rfind(' ', kColumns);
            skip = 1;
        }
        if (cut == std::string::npos || cut < 20) break;
        const bool comma = skip == 2;
        out += rest.substr(0, cut + (comma ? 1 : 0)) + "\n";
        rest = "  " + rest.substr(cut + skip);
    }
    return out + rest + "\n";
}

}  // namespace

std::string macroSetText(const std::string& macros, unsigned subGroupSize) {
    if (macros.empty()) return "";
    const amd_paths::TargetFacts* target = amd_paths::targetNamed(macros);
    // Emulated sub-groups are the target's waves: the size names both.
    const std::string size = subGroupSize > 0 ? "sub-groups of " + std::to_string(subGroupSize)
                             : target         ? "wave " + std::to_string(target->waveSize)
                                              : "";
    return macros + " macros" + (size.empty() ? "" : " (" + size + ")");
}

nlohmann::ordered_json macroSetJson(const std::string& macros, unsigned subGroupSize) {
    using Json = nlohmann::ordered_json;
    const amd_paths::TargetFacts* target = amd_paths::targetNamed(macros);
    return Json{{"amd_macros", macros.empty() ? Json(nullptr) : Json(macros)},
                {"wave_size", target ? Json(target->waveSize) : Json(nullptr)},
                {"sub_group_size", subGroupSize > 0 ? Json(subGroupSize) : Json(nullptr)}};
}

std::string amdPathsLines(const amd_paths::AmdPaths& paths) {
    std::string text;
    const std::string first = amd_paths::targetFacts(amd_paths::amdTargets().front()).name;
    if (!paths.emulated.empty()) {
        std::string line = "AMD paths: ";
        for (std::size_t i = 0; i < paths.emulated.size(); ++i)
            line += (i ? "; " : "") + paths.emulated[i];
        text += wrapped(line + ", with " + first + "'s macros\n");
    }
    if (!paths.secondTargetKernels.empty()) {
        const std::vector<std::string>& kernels = paths.secondTargetKernels;
        std::string names;
        for (std::size_t i = 0; i < kernels.size(); ++i)
            names += (i ? ", " : "") + kernels[i];
        text += "AMD paths: " + names + " run with " + macroSetText(first) + " and again with " +
                macroSetText(amd_paths::targetFacts(amd_paths::amdTargets()[1]).name) + ": " +
                (kernels.size() == 1 ? "its code differs" : "their code differs") + " between the two\n";
    }
    for (const std::string& fallback : paths.fallbacks)
        text += wrapped("AMD paths: " + fallback + "\n");
    if (!paths.compared && !paths.notCompared.empty()) text += "AMD paths not compared: " + paths.notCompared + "\n";
    return text;
}

std::string notRunHereLines(const amd_paths::AmdPaths& paths) {
    std::string text;
    for (const amd_paths::NotRunRange& range : paths.notRunHere)
        text += "not run here: " + amd_paths::describeRange(range) + "\n";
    return text;
}

std::string withLinesNotRunHere(std::string finalLine, const amd_paths::AmdPaths& paths) {
    const unsigned lines = paths.linesNotRunHere();
    if (lines == 0) return finalLine;
    const bool ended = !finalLine.empty() && finalLine.back() == '\n';
    if (ended) finalLine.pop_back();
    finalLine += ", " + std::to_string(lines) + (lines == 1 ? " line" : " lines") + " not run here";
    return ended ? finalLine + "\n" : finalLine;
}

nlohmann::ordered_json amdPathsJson(const amd_paths::AmdPaths& paths) {
    using Json = nlohmann::ordered_json;
    Json ranges = Json::array();
    for (const amd_paths::NotRunRange& range : paths.notRunHere)
        ranges.push_back(Json{{"file", range.file},
                              {"first", range.first},
                              {"last", range.last},
                              {"condition", range.condition},
                              {"targets", range.targets},
                              {"reason", range.reason.empty() ? Json(nullptr) : Json(range.reason)}});
    Json sets = Json::array();
    if (paths.features != 0) {
        Json set = macroSetJson(amd_paths::targetFacts(amd_paths::amdTargets().front()).name);
        set["kernels"] = nullptr;
        sets.push_back(set);
    }
    if (!paths.secondTargetKernels.empty()) {
        Json set = macroSetJson(amd_paths::targetFacts(amd_paths::amdTargets()[1]).name);
        set["kernels"] = paths.secondTargetKernels;
        sets.push_back(set);
    }
    return Json{{"compared", paths.compared},
                {"not_compared", paths.notCompared.empty() ? Json(nullptr) : Json(paths.notCompared)},
                {"emulated", paths.emulated},
                {"fallbacks", paths.fallbacks},
                {"macro_sets", sets},
                {"lines_not_run_here", paths.linesNotRunHere()},
                {"not_run_here", ranges}};
}

std::string notRunHereBlock(const amd_paths::AmdPaths& paths) {
    if (paths.notRunHere.empty()) return "";
    std::string html =
        "<section class=\"not-run-here\" style=\"border:2px solid #b8860b;background:#fff8dc;padding:0.5em 1em\">\n"
        "<h2>Not run here</h2>\n<p>Lines an AMD GPU compiles that no check device ran (lines of the source, "
        "whichever kernel calls them):</p>\n<ul>\n";
    for (const amd_paths::NotRunRange& range : paths.notRunHere)
        html += "<li>" + escaped(amd_paths::describeRange(range)) + "</li>\n";
    return html + "</ul>\n</section>\n";
}

}  // namespace kernelsweep
