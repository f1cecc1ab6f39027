/*
 * Builds the search sweep's HTML page as one string: a head with inline styles, the sweep's
 * verdict, the block of AMD lines no check ran, then one section per search run. Each section
 * holds a heading with the run's verdict, its verification text or error, an SVG strip of its
 * nonce range, a count of false solutions outside the launch and the rate bars. The strip and the
 * bars both scale to kSearchStripWidth, and the strip places its windows and marks through stripX.
 * The kernel, scenario name, error and every tooltip title pass through escapeMarkup before they
 * enter the markup.
 */
#include "kernelsweep/report/search_page.h"

#include <algorithm>
#include <cstdio>

#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/search_lines.h"
#include "kernelsweep/report/svg_charts.h"

namespace kernelsweep {
namespace {

// Height in pixels of the strip, its verified rectangles and each mark line, so every mark spans
// the strip from top to bottom.
constexpr int kStripHeight = 28;

// Coordinates with two decimals, e.g. 400.0977 becomes "400.10".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A vertical line at x with a tooltip; the title is escaped here, so callers pass plain text.
std::string mark(double x, const char* cssClass, const std::string& title) {
    return "<line class=\"" + std::string(cssClass) + "\" x1=\"" + number(x) + "\" x2=\"" + number(x) +
           "\" y1=\"0\" y2=\"" + std::to_string(kStripHeight) + "\"><title>" + escapeMarkup(title) + "</title></line>";
}

// The background comes first, then the verified windows, then the marks: SVG paints later elements
// on top, so a mark stays visible inside a shaded window.
std::string strip(const SearchRun& run) {
    const SearchScenario& s = run.scenario;
    const SearchTally& t = run.record.tally;
    std::string svg = "<svg class=\"strip\" width=\"" + std::to_string(kSearchStripWidth) + "\" height=\"" +
                      std::to_string(kStripHeight) + "\" role=\"img\"><rect class=\"range\" width=\"" +
                      std::to_string(kSearchStripWidth) + "\" height=\"" + std::to_string(kStripHeight) + "\"/>";
    for (const NonceSpan& w : t.windows) {
        const double x = stripX(w.first, s.start, s.count);
        // At least one pixel wide, so a window of a single nonce, where first and last map to the
        // same x, still shows.
        const double width = std::max(1.0, stripX(w.last(), s.start, s.count) - x);
        svg += "<rect class=\"verified\" x=\"" + number(x) + "\" width=\"" + number(width) + "\" height=\"" +
               std::to_string(kStripHeight) + "\"><title>verified " + std::to_string(w.first) + ".." +
               std::to_string(w.last()) + "</title></rect>";
    }
    for (const NonceHash& m : t.missed)
        svg += mark(stripX(m.nonce, s.start, s.count), "missed",
                    "missed: nonce " + std::to_string(m.nonce) + " hash " + hashText(m.hash));
    // False solutions outside the launch are left off the strip, because stripX would pin them to
    // an edge; searchPage counts them in a line of their own.
    for (const FalseSolution& f : t.falseSolutions)
        if (!f.outsideLaunch)
            svg += mark(stripX(f.nonce, s.start, s.count), "false",
                        "false: nonce " + std::to_string(f.nonce) + " hash " + hashText(f.hash));
    return svg + "</svg>";
}

// Returns nothing, not even the rate text, when no positive rate was measured. The bars scale to
// the larger of rate and bound, so the longer one spans the full width; e.g. 38.2 MH/s against a
// 47.1 MH/s bound gives widths of 648.83 and 800.
std::string rateBars(const SearchRun& run) {
    const double rate = run.record.hashesPerSecond();
    if (rate <= 0) return "";
    const double top = std::max(rate, run.boundHashesPerSecond);
    auto bar = [&](double value, const char* cssClass, int y) {
        return "<rect class=\"" + std::string(cssClass) + "\" y=\"" + std::to_string(y) + "\" height=\"10\" width=\"" +
               number(value / top * kSearchStripWidth) + "\"/>";
    };
    std::string svg = "<svg class=\"rate\" width=\"" + std::to_string(kSearchStripWidth) + "\" height=\"24\">" +
                      bar(rate, "hashes", 0);
    // A bound of zero or less means none was measured, so only the rate bar is drawn.
    if (run.boundHashesPerSecond > 0) svg += bar(run.boundHashesPerSecond, "bound", 12);
    return svg + "</svg><p class=\"rate\">" +
           escapeMarkup(hashRateText(rate, run.boundHashesPerSecond, run.cpuDevice)) + "</p>";
}

}  // namespace

// Linear, so first lands at 0 and first + count - 1 at the full width. A range of zero or one
// nonce, or a nonce below first, gives 0, and this check also keeps the unsigned subtraction below
// from wrapping. Nonces past the end clamp to the width. The offset is taken in integers before it
// is converted, so large nonces lose no precision: first 4294965248, count 4096 and nonce
// 4294967296 give 2048 / 4095 * 800 = 400.10.
double stripX(std::uint64_t nonce, std::uint64_t first, std::uint64_t count) {
    if (count <= 1 || nonce < first) return 0;
    const double fraction = static_cast<double>(nonce - first) / static_cast<double>(count - 1);
    return std::min(1.0, fraction) * kSearchStripWidth;
}

std::string searchPage(const SweepResult& result) {
    const std::string& source = result.setting.sweep.source;
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>kernelsweep --search: " +
        escapeMarkup(source) +
        "</title><style>"
        "body{font-family:sans-serif;margin:1em 2em}"
        ".range{fill:#e8e8e8}.verified{fill:#b9d7f0}.missed{stroke:#c0392b;stroke-width:2}"
        ".false{stroke:#e67e22;stroke-width:2}.hashes{fill:#2e86c1}.bound{fill:#aab7b8}"
        ".pass{color:#1e8449}.fail{color:#c0392b}"
        "</style></head><body>\n<h1>kernelsweep --search: " +
        escapeMarkup(source) + " <span class=\"" + (result.verdict == Verdict::pass ? "pass" : "fail") + "\">" +
        escapeMarkup(verdictLabel(result.verdict)) +
        "</span></h1>\n<p>Each strip is a run's nonce range: verified windows shaded blue, missed solutions red, "
        "false ones orange; the bars are the hash rate (blue) and the device's page-read bound (grey).</p>\n" +
        notRunHereBlock(result.amdPaths);
    for (const SearchRun& run : result.searchRuns) {
        const bool passed = run.verdict == Verdict::pass;
        // Only Verdict::pass gets the pass class; every other verdict is shown as FAIL.
        page += "<section><h2><span class=\"" + std::string(passed ? "pass\">PASS" : "fail\">FAIL") + "</span> " +
                escapeMarkup(run.kernel) + " on device " + std::to_string(run.deviceSlot) + ", " +
                escapeMarkup(run.scenario.name) + "</h2>\n<p>" +
                escapeMarkup(run.record.error.empty() ? verificationText(run.record.tally) : run.record.error) +
                "</p>\n" + strip(run) + "\n";
        // These are the false solutions the strip leaves out, so they are still reported here.
        const std::uint64_t outside = static_cast<std::uint64_t>(
            std::count_if(run.record.tally.falseSolutions.begin(), run.record.tally.falseSolutions.end(),
                          [](const FalseSolution& f) { return f.outsideLaunch; }));
        if (outside > 0)
            page += "<p class=\"fail\">" + std::to_string(outside) + " false solutions outside the range</p>\n";
        page += rateBars(run) + "\n</section>\n";
    }
    return page + "</body></html>\n";
}

}  // namespace kernelsweep
