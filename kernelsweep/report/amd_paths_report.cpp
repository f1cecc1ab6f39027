/*
 * Renders the AMD path analysis of a sweep as wrapped terminal lines, JSON objects and an HTML
 * block. The first entry of amdTargets() names the macros the emulated features ran with, and the
 * second names the set rerun for secondTargetKernels. macroSetText and macroSetJson name a set the
 * same way in text and JSON. withLinesNotRunHere appends the count of unrun lines to a verdict
 * line.
 */
#include "kernelsweep/report/amd_paths_report.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/amd_paths/amd_targets.h"
#include "kernelsweep/format/wrapped_line.h"

namespace kernelsweep {
namespace {

// Replaces &, <, > and the double quote with entities so a range description cannot open markup in
// the page.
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

// A subGroupSize above 0 wins over the target's wave, and an unknown macro name gets no
// parenthesis. For a target whose waveSize is 32 and subGroupSize 0, "gfx1030" gives "gfx1030
// macros (wave 32)".
std::string macroSetText(const std::string& macros, unsigned subGroupSize) {
    if (macros.empty()) return "";
    const amd_paths::TargetFacts* target = amd_paths::targetNamed(macros);
    // Emulated sub-groups are the target's waves: the size names both.
    const std::string size = subGroupSize > 0 ? "sub-groups of " + std::to_string(subGroupSize)
                             : target         ? "wave " + std::to_string(target->waveSize)
                                              : "";
    return macros + " macros" + (size.empty() ? "" : " (" + size + ")");
}

// Each field is null on its own: an unknown name still gives amd_macros but a null wave_size.
nlohmann::ordered_json macroSetJson(const std::string& macros, unsigned subGroupSize) {
    using Json = nlohmann::ordered_json;
    const amd_paths::TargetFacts* target = amd_paths::targetNamed(macros);
    return Json{{"amd_macros", macros.empty() ? Json(nullptr) : Json(macros)},
                {"wave_size", target ? Json(target->waveSize) : Json(nullptr)},
                {"sub_group_size", subGroupSize > 0 ? Json(subGroupSize) : Json(nullptr)}};
}

std::string amdPathsLines(const amd_paths::AmdPaths& paths) {
    std::string text;
    // The first target's macros are the ones the emulated features ran with.
    const std::string first = amd_paths::targetFacts(amd_paths::amdTargets().front()).name;
    if (!paths.emulated.empty()) {
        std::string line = "AMD paths: ";
        for (std::size_t i = 0; i < paths.emulated.size(); ++i)
            line += (i ? "; " : "") + paths.emulated[i];
        text += wrappedLine(line + ", with " + first + "'s macros", "", "  ");
    }
    if (!paths.secondTargetKernels.empty()) {
        const std::vector<std::string>& kernels = paths.secondTargetKernels;
        std::string names;
        for (std::size_t i = 0; i < kernels.size(); ++i)
            names += (i ? ", " : "") + kernels[i];
        // Needs a second entry in amdTargets(); the grammar follows the kernel count.
        text += wrappedLine("AMD paths: " + names + " run with " + macroSetText(first) + " and again with " +
                                macroSetText(amd_paths::targetFacts(amd_paths::amdTargets()[1]).name) + ": " +
                                (kernels.size() == 1 ? "its code differs" : "their code differs") + " between the two",
                            "", "  ");
    }
    for (const std::string& fallback : paths.fallbacks)
        text += wrappedLine("AMD paths: " + fallback, "", "  ");
    // The reason for not comparing is shown only when the paths were not compared.
    if (!paths.compared && !paths.notCompared.empty())
        text += wrappedLine("AMD paths not compared: " + paths.notCompared, "", "  ");
    return text;
}

std::string notRunHereLines(const amd_paths::AmdPaths& paths) {
    std::string text;
    for (const amd_paths::NotRunRange& range : paths.notRunHere)
        text += wrappedLine("not run here: " + amd_paths::describeRange(range), "", "  ");
    return text;
}

// The count goes before a trailing newline, which is kept: "all match\n" with 3 lines gives "all
// match, 3 lines not run here\n". With 0 lines the line comes back untouched.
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
    // A set with null kernels stands for every kernel and appears only when features is nonzero.
    if (paths.features != 0) {
        Json set = macroSetJson(amd_paths::targetFacts(amd_paths::amdTargets().front()).name);
        set["kernels"] = nullptr;
        sets.push_back(set);
    }
    if (!paths.secondTargetKernels.empty()) {
        // The second target's set lists just the kernels rerun with it.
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
    // Ranges become escaped text inside list items; with no ranges there is no section.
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
