#include "kernelsweep/report/amd_paths_report.h"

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

}  // namespace

std::string amdPathsLines(const amd_paths::AmdPaths& paths) {
    std::string text;
    if (!paths.emulated.empty()) {
        text += "AMD paths: ";
        for (std::size_t i = 0; i < paths.emulated.size(); ++i)
            text += (i ? "; " : "") + paths.emulated[i];
        text += ", with " + amd_paths::targetFacts(amd_paths::amdTargets().front()).name + "'s macros\n";
    }
    for (const std::string& fallback : paths.fallbacks)
        text += "AMD paths: " + fallback + "\n";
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
    return Json{{"compared", paths.compared},
                {"not_compared", paths.notCompared.empty() ? Json(nullptr) : Json(paths.notCompared)},
                {"emulated", paths.emulated},
                {"fallbacks", paths.fallbacks},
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
