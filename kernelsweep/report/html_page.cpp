/*
 * Builds a sweep's report as one HTML string. sweepPage writes, in order: a heading coloured by
 * the verdict, an interrupted notice if needed, the setting, the devices and scenarios, the
 * verdict lines, the blocks made by other report files, a colour legend, a devices-by-passes grid,
 * speed charts, and one section per run. Text shared with the text report goes through pre, which
 * escapes it; SVG from the chart helpers is appended as it is. In a repeated sweep, passing runs
 * with identical pictures share one section. errorPage makes a shorter page for a sweep that
 * stopped before any run, and both pages are wrapped by htmlDocument.
 */
#include "kernelsweep/report/html_page.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/findings_block.h"
#include "kernelsweep/report/speed_report.h"
#include "kernelsweep/report/svg_charts.h"
#include "kernelsweep/report/text_report.h"
#include "kernelsweep/version.h"

namespace kernelsweep {
namespace {

// The page's only stylesheet, placed in the head by htmlDocument. Its selectors target the classes
// the functions below emit: the h1 class from verdictName, section.run and the legend's .swatch.
// Renaming one of those classes on either side drops its styling.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#000;background:#fff}"
    "pre{background:#f6f6f6;padding:.5em;overflow-x:auto}"
    "h1.pass{color:#0072B2}h1.fail,h1.error{color:#A65E00}h1.interrupted{color:#555}"
    "p.interrupted{border:2px solid #000;padding:.5em;font-weight:bold}"
    "section.run{border-top:1px solid #ccc;margin-top:1em}"
    "table.findings{border-collapse:collapse}table.findings td,table.findings th{border:1px solid #ccc;"
    "padding:.2em .5em;text-align:left;vertical-align:top}"
    ".swatch{display:inline-block;width:1em;height:1em;border:1px solid #000;vertical-align:middle;margin:0 .3em}"
    "svg{display:block;margin:.3em 0;max-width:100%;height:auto}";

// Escapes the text so that a "<" or "&" in a kernel name, path or build log cannot open markup.
// cssClass is inserted unescaped, so callers pass only literal class names.
std::string pre(const std::string& lines, const char* cssClass) {
    return "<pre class=\"" + std::string(cssClass) + "\">" + escapeMarkup(lines) + "</pre>\n";
}

// Names each colour constant that the pictures use, so a swatch shows exactly the colour of the
// matching strip cell; the array's order is the order shown.
std::string legend() {
    const std::pair<const char*, const char*> entries[] = {
        {kColourRight, "right"},           {kColourWrong, "wrong"},
        {kColourUnwritten, "unwritten"},   {kColourGuard, "guard zone, untouched"},
        {kColourOutside, "written outside (guard)"},
        {kColourUnchecked, "not checked"}, {kColourError, "no items (error)"}};
    std::string html = "<p class=\"legend\">Colours:";
    for (const auto& [colour, name] : entries)
        html += " <span class=\"swatch\" style=\"background:" + std::string(colour) + "\"></span>" + name;
    return html + "</p>\n";
}

// Reuses the text report's setting line, so the page and the text output describe the setting in
// the same words.
std::string settingBlock(const SweepSetting& setting) {
    return pre(settingLine(setting.sweep.source, setting.sweep.kernels, setting.sweep.buildOptions), "setting");
}

// Failed items per device and pass: a grid, so that an unstable device stands out.
std::string deviceGrid(const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                       const std::vector<RunRecord>& records, unsigned repeat) {
    // Indexed as rows[device slot][pass]. A cell that no record reaches keeps GridCell's default
    // state; each record that reaches it sets missing to false and adds to its counts.
    std::vector<std::vector<GridCell>> rows(devices.size(), std::vector<GridCell>(repeat));
    std::vector<std::string> labels;
    for (const DeviceInfo& device : devices)
        labels.push_back("device " + std::to_string(device.index) + " " + device.name);
    for (const RunRecord& record : records) {
        const unsigned pass = plan.runs[record.run].pass;
        // Skips a record whose slot or pass lies outside the grid instead of indexing past it.
        if (record.deviceSlot >= rows.size() || pass >= repeat) continue;
        GridCell& cell = rows[record.deviceSlot][pass];
        cell.missing = false;
        // Once any run in the cell has an error, the cell stays marked as an error.
        cell.error = cell.error || !record.error.empty();
        // Counts failed items as checked items that did not match, plus guard items written,
        // summed over every run of that device and pass. For example, 1000 checked, 990 matching
        // and 3 guard items give 13.
        cell.failed += record.tally.checked - record.tally.matching + record.tally.guardItemsWritten;
        cell.checked += record.tally.checked;
    }
    return "<h2>Devices and passes</h2>\n<p>Failed items of each device in each pass, over all its runs.</p>\n" +
           deviceGridSvg(rows, labels);
}

// Items per second of each device, kernel and scenario over the passes (median,
// least to greatest), and each kernel against the first.
std::string speedCharts(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices) {
    std::vector<SpreadBar> rates, ratios;
    for (const SpeedRow& row : speed.rows) {
        SpreadBar bar;
        // at() throws on a slot or scenario index out of range rather than reading past the
        // vector.
        bar.label = "device " + std::to_string(devices.at(row.deviceSlot).index) + " " + row.kernel + " " +
                    plan.scenarios.at(row.scenario).name;
        bar.value = row.medianRate;
        bar.low = row.minRate;
        bar.high = row.maxRate;
        // Pale bars mark rows too short to time; the text above the chart says these are not
        // ranked.
        bar.dim = row.tooShort;
        rates.push_back(bar);
    }
    for (const SpeedComparison& comparison : speed.comparisons) {
        SpreadBar bar;
        bar.label = "device " + std::to_string(devices.at(comparison.deviceSlot).index) + " " + comparison.kernel +
                    " / " + comparison.baseline + " " + plan.scenarios.at(comparison.scenario).name;
        // The bar's note is the comparison's verdict text, followed by the launch shapes when they
        // differ, so a reader sees when the ratio compares unlike launches.
        bar.note = comparisonVerdictText(comparison) +
                   (comparison.shapesDiffer() ? "; launch shapes differ: " + shapesText(comparison) : "");
        // The bar shows headlineRatio's value, with the whisker running from the smallest to the
        // largest ratio across passes.
        bar.value = headlineRatio(comparison);
        bar.low = comparison.ratioMin;
        bar.high = comparison.ratioMax;
        ratios.push_back(bar);
    }
    std::string html =
        "<h2>Speed</h2>\n<p>Items per second over the passes: the median as the bar, the least to the "
        "greatest as the whisker; pale bars are too short to time and not ranked.</p>\n" +
        spreadBarsSvg(rates, "items per second (median, least to greatest)");
    // The ratio chart appears only when there is a second kernel to compare; its text lines follow
    // in an escaped pre block.
    if (!ratios.empty())
        html += "<p>Each kernel against the first, pass by pass; the dashed line is 1\u00d7, as fast as the "
                "first.</p>\n" +
                spreadBarsSvg(ratios, "speed ratio to the first kernel (median, least to greatest)",
                              AxisFigures::ratio);
    if (!speed.comparisons.empty()) {
        std::string lines;
        for (const SpeedComparison& comparison : speed.comparisons)
            lines += comparisonLines(comparison, plan.scenarios.at(comparison.scenario).name,
                                     " device " + std::to_string(devices.at(comparison.deviceSlot).index));
        html += "<pre class=\"comparisons\">" + escapeMarkup(lines) + "</pre>\n";
    }
    return html;
}

// The pictures of a run: its strip and, when any failed, its failures per local id.
std::string runPictures(const RunRecord& record, const Scenario& scenario) {
    std::string html;
    // The strip needs a non-empty shape. The local-id chart is added only when some local id has
    // at least one failure, so a clean run shows just its strip. sweepPage uses this output as a
    // grouping key, so identical runs must produce identical strings.
    if (!record.shape.empty()) html += stripSvg(record.shape, scenario.cache.items);
    const std::vector<std::uint64_t>& byLocalId = record.shape.byLocalId();
    if (std::any_of(byLocalId.begin(), byLocalId.end(), [](std::uint64_t failed) { return failed > 0; }))
        html += localIdSvg(byLocalId, record.shape.guardByLocalId());
    return html;
}

// "1–5, 7, 9–12": 1-based passes, ascending.
std::string passRanges(const std::vector<unsigned>& passes) {
    std::string text;
    // Grows j while the next pass is one more than the current one, then writes the 1-based span.
    // For example, {0,1,2,4} gives "1–3, 5". Ranges form only when the input is ascending.
    for (std::size_t i = 0; i < passes.size();) {
        std::size_t j = i;
        while (j + 1 < passes.size() && passes[j + 1] == passes[j] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(passes[i] + 1) +
                (j > i ? "\u2013" + std::to_string(passes[j] + 1) : "");
        i = j + 1;
    }
    return text;
}

// Passing passes of one kernel on one scenario and device whose pictures are the same, drawn once.
std::string collapsedSection(const RunRecord& first, const std::vector<unsigned>& passes, const SweepPlan& plan,
                             const DeviceInfo& device, const std::string& pictures) {
    // Takes the kernel, scenario and verdict from the group's first record, since every run in the
    // group shares its kernel, scenario and device.
    const PlannedRun& run = plan.runs[first.run];
    const Scenario& scenario = plan.scenarios[run.scenario];
    const std::string heading = std::string(verdictLabel(first.verdict)) + " " + run.kernel + " device " +
                                std::to_string(device.index) + " " + scenario.name + " \u00d7" +
                                std::to_string(passes.size()) + ": passes " + passRanges(passes) +
                                ", every item of each right";
    // Has data-passes with the group's size where runSection has data-pass, so a collapsed section
    // can be told apart from a single run.
    return "<section class=\"run\" data-verdict=\"" + std::string(verdictName(first.verdict)) + "\" data-kernel=\"" +
           escapeMarkup(run.kernel) + "\" data-scenario=\"" + escapeMarkup(scenario.name) + "\" data-device=\"" +
           std::to_string(device.index) + "\" data-passes=\"" + std::to_string(passes.size()) + "\">\n<h3>" +
           escapeMarkup(heading) + "</h3>\n" + pictures + "</section>\n";
}

std::string runSection(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, unsigned repeat) {
    const PlannedRun& run = plan.runs[record.run];
    const Scenario& scenario = plan.scenarios[run.scenario];
    // The text report's lines for this run: the first line becomes the heading, and the rest go in
    // a details block.
    const std::string lines = runLines(record, plan, device, repeat);
    const std::size_t firstEnd = lines.find('\n');
    const std::string heading = lines.substr(0, firstEnd);
    // When the lines end just after the first newline, details is empty and no pre block is added.
    // For example, "HEAD\n" gives firstEnd 4, and 5 < 5 is false.
    const std::string details = firstEnd + 1 < lines.size() ? lines.substr(firstEnd + 1) : "";
    // data-pass is 1-based, matching the pass numbers in the headings.
    std::string html = "<section class=\"run\"" + std::string(" data-verdict=\"") + verdictName(record.verdict) +
                       "\" data-kernel=\"" + escapeMarkup(run.kernel) + "\" data-scenario=\"" +
                       escapeMarkup(scenario.name) + "\" data-device=\"" + std::to_string(device.index) +
                       "\" data-pass=\"" + std::to_string(run.pass + 1) + "\">\n<h3>" + escapeMarkup(heading) +
                       "</h3>\n";
    if (!details.empty()) html += pre(details, "details");
    return html + runPictures(record, scenario) + "</section>\n";
}

// Counts the same runs as the final verdict line ("INTERRUPTED: 0 of 2 runs
// finished"): the runs drawn are the finished ones and those cut short.
std::string interruptedNotice(const SweepResult& result) {
    // started counts records, which are the runs this page draws: the finished ones plus those cut
    // short.
    const std::size_t finished = result.totals.finished;
    const std::size_t started = result.records.size();
    const std::size_t cutShort = result.totals.cutShort;
    const std::size_t notStarted = result.totals.neverStarted;
    // With 2 runs planned, 0 finished, 1 cut short and 1 never started, this reads: "Interrupted:
    // 0 of 2 runs finished before SIGINT, 1 cut short (its items checked as far as they came
    // back), 1 never started; this page shows the one that ran."
    std::string text = "Interrupted: " + std::to_string(finished) + " of " + std::to_string(result.runsPlanned) +
                       (result.runsPlanned == 1 ? " run" : " runs") + " finished before SIGINT";
    if (cutShort > 0)
        text += ", " + std::to_string(cutShort) + " cut short (" + (cutShort == 1 ? "its" : "their") +
                " items checked as far as they came back)";
    if (notStarted > 0) text += ", " + std::to_string(notStarted) + " never started";
    text += started == 0 ? "; this page shows no run." : started == 1 ? "; this page shows the one that ran."
                                                                      : "; this page shows the " +
                                                                            std::to_string(started) + " that ran.";
    return "<p class=\"interrupted\">" + text + "</p>\n";
}

}  // namespace

// Only the title is escaped here; body is inserted as it is, so callers escape their own text. The
// utf-8 meta tag lets the × and – characters used in headings display correctly.
std::string htmlDocument(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + escapeMarkup(title) +
           "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

// The h1 takes verdictName as its class, which kStyle colours for pass, fail, error and
// interrupted.
std::string sweepPage(const SweepResult& result) {
    const SweepPlan& plan = result.plan;
    const std::vector<DeviceInfo>& devices = result.devices;
    const unsigned repeat = result.setting.sweep.repeat;
    std::string body = "<h1 class=\"" + std::string(verdictName(result.verdict)) + "\">kernelsweep " + kVersion +
                       ": " + verdictLabel(result.verdict) + "</h1>\n";
    if (result.interrupted) body += interruptedNotice(result);

    body += "<h2>Setting</h2>\n" + settingBlock(result.setting);
    std::string deviceText, scenarioText, verdictText;
    for (const DeviceInfo& device : devices)
        deviceText += deviceLine(device);
    for (const Scenario& scenario : plan.scenarios)
        scenarioText += scenarioLine(scenario);
    body += pre(deviceText, "devices") + pre(scenarioText, "scenarios");

    // deviceResults.at throws if there are fewer results than devices, rather than printing a line
    // for a missing result.
    for (std::size_t slot = 0; slot < devices.size(); ++slot)
        verdictText += deviceVerdictLine(devices[slot], result.deviceResults.at(slot), result.runsPerDevice);
    verdictText += finalVerdictLine(result);
    body += "<h2>Verdict</h2>\n" + pre(verdictText, "verdicts");
    body += notRunHereBlock(result.amdPaths);
    body += findingsByLineBlock(result);
    body += legend();
    // The grid is drawn only when there is more than one pass to compare.
    if (repeat > 1) body += deviceGrid(plan, devices, result.records, repeat);
    if (!result.speed.rows.empty()) body += speedCharts(result.speed, plan, devices);

    // Sorts pointers so the records are not copied. stable_sort keeps the given order among
    // records with the same run and device.
    std::vector<const RunRecord*> ordered;
    for (const RunRecord& record : result.records)
        ordered.push_back(&record);
    std::stable_sort(ordered.begin(), ordered.end(), [](const RunRecord* a, const RunRecord* b) {
        return a->run != b->run ? a->run < b->run : a->deviceSlot < b->deviceSlot;
    });
    body +=
        "<h2>Runs</h2>\n<p>Each run's range as a strip of cells, one per work-group or bucket of work-groups, "
        "each coloured by the share of its items that came back right, wrong or unwritten (hover over a cell for "
        "its first mismatches); the guard zone after it; and, for a failed run, its failures per local id.</p>\n";
    // A passing run whose pictures another pass of its kernel, scenario and device
    // already has joins that one's strip (×N); a run that did not pass keeps its own.
    struct Drawn {
        const RunRecord* record;
        std::vector<unsigned> passes;  // of a collapsed strip; empty for a run drawn alone
        std::string pictures;
    };
    std::vector<Drawn> drawn;
    // Groups runs by kernel, scenario index, device slot and the exact pictures HTML; the value is
    // the index of the group's entry in drawn.
    std::map<std::tuple<std::string, std::size_t, std::size_t, std::string>, std::size_t> alike;
    for (const RunRecord* record : ordered) {
        const PlannedRun& run = plan.runs[record->run];
        // Runs that did not pass, and every run of a single-pass sweep, are drawn alone. Their
        // empty passes list sends them to runSection, which computes their pictures itself.
        if (record->verdict != Verdict::pass || repeat < 2) {
            drawn.push_back(Drawn{record, {}, ""});
            continue;
        }
        std::string pictures = runPictures(*record, plan.scenarios[run.scenario]);
        const auto key = std::make_tuple(run.kernel, run.scenario, record->deviceSlot, pictures);
        const auto found = alike.find(key);
        if (found != alike.end()) {
            // A later pass with the same key adds its pass number to the first entry and draws
            // nothing of its own.
            drawn[found->second].passes.push_back(run.pass);
            continue;
        }
        alike.emplace(key, drawn.size());
        // The group's first run starts with its own pass. If no other pass joins it, the list
        // stays at one entry and the run is drawn by runSection with its details.
        drawn.push_back(Drawn{record, {run.pass}, std::move(pictures)});
    }
    for (const Drawn& entry : drawn) {
        const DeviceInfo& device = devices.at(entry.record->deviceSlot);
        // Only groups of two or more passes are collapsed into a single "×N" section.
        body += entry.passes.size() > 1 ? collapsedSection(*entry.record, entry.passes, plan, device, entry.pictures)
                                        : runSection(*entry.record, plan, device, repeat);
    }
    return htmlDocument(std::string("kernelsweep: ") + verdictLabel(result.verdict), body);
}

std::string errorPage(const SweepSetting& setting, const std::vector<DeviceInfo>& devices, const std::string& error,
                      const std::string& buildLog, bool search) {
    // The program name shows whether a search or a plain sweep stopped; it appears in both the
    // heading and the title.
    const std::string program = search ? "kernelsweep --search" : "kernelsweep";
    std::string body = "<h1 class=\"error\">" + program + " " + kVersion + ": ERROR</h1>\n" + "<p>The " +
                       (search ? "search" : "sweep") + " stopped before any run:</p>\n" + pre(error + "\n", "error");
    // The build log section appears only when there is a log. pre escapes it like any other text.
    if (!buildLog.empty()) body += "<h2>Build log</h2>\n" + pre(buildLog, "build-log");
    body += "<h2>Setting</h2>\n" + settingBlock(setting);
    std::string deviceText;
    for (const DeviceInfo& device : devices)
        deviceText += deviceLine(device);
    // The device block is left out when no device was opened before the error.
    if (!deviceText.empty()) body += pre(deviceText, "devices");
    return htmlDocument(program + ": ERROR", body);
}

}  // namespace kernelsweep
