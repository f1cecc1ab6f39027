/*
 * Builds SVG pictures as strings for the report: a strip of item cells with a guard zone, failures
 * per local id, a grid of failures per device and pass, bars with low–high whiskers, and a step
 * chart. Each public function first works out its plot's height, then opens the picture with
 * openSvg at the fixed 960-pixel width. It draws its marks with the small rect, line, text and
 * title builders, then adds axes through horizontalAxis and verticalLabel before closing the svg
 * element. Labels and tips go through escapeMarkup. axisTicks and axisFigure give spreadBarsSvg
 * its rounded axis, and wrapLabel breaks deviceGridSvg's row labels into lines.
 */
#include "kernelsweep/report/svg_charts.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "kernelsweep/report/text_report.h"

namespace kernelsweep {
namespace {

constexpr double kWidth = 960;  // every picture's width in pixels
constexpr double kLeft = 80;    // room for the vertical axis label and ticks
constexpr double kRight = 20;
constexpr double kAxisRoom = 44;   // below a plot: tick labels and the axis label
constexpr double kLabelSize = 12;  // font size of labels

// Coordinates and sizes written through attribute are given to one decimal: 12 becomes "12.0".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// String values are escaped. The double overload below formats its value with number instead.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + escapeMarkup(value) + "\"";
}

std::string attribute(const char* name, double value) {
    return std::string(" ") + name + "=\"" + number(value) + "\"";
}

// width, height and viewBox match, so one user unit is one pixel. The label becomes the escaped
// aria-label.
std::string openSvg(const char* chartClass, double height, const std::string& label) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"" + std::string(chartClass) + "\"" +
           attribute("width", kWidth) + attribute("height", height) + " viewBox=\"0 0 " + number(kWidth) + " " +
           number(height) + "\" shape-rendering=\"crispEdges\" role=\"img\"" + attribute("aria-label", label) + ">\n";
}

// extra is appended raw, so callers pass ready-made attribute text.
std::string rect(double x, double y, double width, double height, const char* fill, const std::string& extra = "") {
    return "<rect" + attribute("x", x) + attribute("y", y) + attribute("width", width) + attribute("height", height) +
           " fill=\"" + fill + "\"" + extra + "/>";
}

std::string text(double x, double y, const std::string& content, const char* anchor = "middle",
                 const std::string& extra = "") {
    return "<text" + attribute("x", x) + attribute("y", y) + " text-anchor=\"" + anchor + "\" font-size=\"" +
           number(kLabelSize) + "\"" + extra + ">" + escapeMarkup(content) + "</text>";
}

std::string line(double x1, double y1, double x2, double y2, const std::string& extra = "") {
    return "<line" + attribute("x1", x1) + attribute("y1", y1) + attribute("x2", x2) + attribute("y2", y2) +
           " stroke=\"#000000\"" + extra + "/>";
}

std::string title(const std::string& content) {
    return "<title>" + escapeMarkup(content) + "</title>";
}

// The vertical axis label, turned to read upwards, left of a plot from top to bottom.
std::string verticalLabel(double top, double bottom, const std::string& label) {
    // Rotating by -90 degrees about (16, y) turns the text to read from bottom to top, centred on
    // the plot's vertical middle.
    const double y = (top + bottom) / 2;
    return "<text x=\"16\"" + attribute("y", y) + " text-anchor=\"middle\" font-size=\"" + number(kLabelSize) +
           "\" transform=\"rotate(-90 16 " + number(y) + ")\">" + escapeMarkup(label) + "</text>\n";
}

std::string horizontalAxis(double x0, double x1, double y, const std::vector<std::pair<double, std::string>>& ticks,
                           const std::string& label) {
    // Each tick is a 4-pixel mark below the axis, with its label 16 pixels down. The axis label
    // sits 34 pixels down, inside the kAxisRoom of 44 that callers add to their height.
    std::string svg = line(x0, y, x1, y) + "\n";
    for (const auto& [x, tick] : ticks)
        svg += line(x, y, x, y + 4) + text(x, y + 16, tick) + "\n";
    svg += text((x0 + x1) / 2, y + 34, label, "middle", " class=\"axis-label\"") + "\n";
    return svg;
}

std::string mismatchText(const Mismatch& m) {
    return "item " + std::to_string(m.item) + ": Word " + std::to_string(m.word) + " expected " + wordText(m.expected) +
           " got " + wordText(m.got) + (m.unwritten ? " (unwritten)" : "");
}

}  // namespace

// Replaces the five characters that are special in XML text and quoted attributes. Every other
// byte, UTF-8 included, is copied as is.
std::string escapeMarkup(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string stripSvg(const FailureShape& shape, std::uint32_t cacheItems) {
    // Lays out one row of cells with a guard column to its right, then the Cache and 2^24 marks
    // where they fall inside the range, then the axes.
    constexpr double kTop = 22, kCellHeight = 48, kGap = 12, kGuardWidth = 28;
    // The plot takes what the margins, the gap and the guard column leave: 960 - 80 - 20 - 12 - 28
    // = 820 pixels.
    const double plotWidth = kWidth - kLeft - kRight - kGap - kGuardWidth;
    const double bottom = kTop + kCellHeight;
    // count is at least one, so xOf never divides by zero for an empty range.
    const double count = std::max<double>(shape.count(), 1);
    const auto xOf = [&](double offset) { return kLeft + plotWidth * offset / count; };

    // The last item is computed in 64 bits, so start + count cannot wrap.
    std::string svg = openSvg("strip", bottom + kAxisRoom,
                              "strip of items " + std::to_string(shape.start()) + " to " +
                                  std::to_string(std::uint64_t{shape.start()} + shape.count() - 1));
    for (std::size_t c = 0; c < shape.cells().size(); ++c) {
        const StripCell& cell = shape.cells()[c];
        // Cell c covers cellItems items from offset c * cellItems, and only the last cell may be
        // shorter: count 1000 and cellItems 300 give 300, 300, 300 and 100.
        const std::uint64_t firstOffset = std::uint64_t{c} * shape.cellItems();
        const std::uint64_t items = std::min<std::uint64_t>(shape.cellItems(), shape.count() - firstOffset);
        const std::uint64_t first = shape.start() + firstOffset, last = first + items - 1;
        // Items that were checked but are neither wrong nor unwritten count as right.
        const std::uint64_t right = cell.checked - cell.wrong - cell.unwritten;
        // Whole pixels, each cell ending where the next begins: no seams between cells.
        const double x = std::round(xOf(static_cast<double>(firstOffset)));
        const double width = std::round(xOf(static_cast<double>(firstOffset + items))) - x;
        std::string tip = "items " + std::to_string(first) + ".." + std::to_string(last) + ": " +
                          std::to_string(right) + " right, " + std::to_string(cell.wrong) + " wrong, " +
                          std::to_string(cell.unwritten) + " unwritten";
        // Items the cell covers but did not check are named only when there are some.
        if (cell.checked < items) tip += ", " + std::to_string(items - cell.checked) + " not checked";
        for (const Mismatch& m : cell.firstMismatches)
            tip += "\n" + mismatchText(m);
        // The tip lists only the mismatches kept in firstMismatches and counts the rest: 10 wrong
        // with 3 kept adds "... 7 more".
        if (cell.wrong + cell.unwritten > cell.firstMismatches.size())
            tip += "\n... " + std::to_string(cell.wrong + cell.unwritten - cell.firstMismatches.size()) + " more";
        svg += "<g class=\"cell\"" + attribute("data-first", std::to_string(first)) +
               attribute("data-last", std::to_string(last)) + attribute("data-checked", std::to_string(cell.checked)) +
               attribute("data-right", std::to_string(right)) + attribute("data-wrong", std::to_string(cell.wrong)) +
               attribute("data-unwritten", std::to_string(cell.unwritten)) + ">" + title(tip);
        // Top to bottom: not checked, wrong, unwritten, right.
        double y = kTop;
        // The four shares add up to items (unchecked + wrong + unwritten + right), so the stacked
        // rects fill exactly kCellHeight.
        const std::pair<std::uint64_t, const char*> parts[] = {{items - cell.checked, kColourUnchecked},
                                                               {cell.wrong, kColourWrong},
                                                               {cell.unwritten, kColourUnwritten},
                                                               {right, kColourRight}};
        for (const auto& [share, colour] : parts) {
            // Empty shares draw nothing, so no zero-height rect is written.
            if (share == 0) continue;
            const double height = kCellHeight * static_cast<double>(share) / static_cast<double>(items);
            svg += rect(x, y, width, height, colour);
            y += height;
        }
        svg += "</g>\n";
    }

    // The guard zone, after a gap: written guard items on top.
    const double guardX = kLeft + plotWidth + kGap;
    const std::uint64_t guardChecked = shape.guardChecked(), guardWritten = shape.guardWritten();
    svg += "<g class=\"guard\"" + attribute("data-checked", std::to_string(guardChecked)) +
           attribute("data-written", std::to_string(guardWritten)) + ">" +
           title("guard zone after the range: " + std::to_string(guardWritten) + " of " + std::to_string(guardChecked) +
                 " items written");
    // When no guard items were checked, the column is drawn whole in the unchecked colour.
    if (guardChecked == 0) {
        svg += rect(guardX, kTop, kGuardWidth, kCellHeight, kColourUnchecked);
    } else {
        // Written is clamped to checked so its part never exceeds the column: 3 of 12 written
        // gives 12 pixels on top, and the remaining 36 go in the guard colour.
        const double writtenHeight =
            kCellHeight * static_cast<double>(std::min(guardWritten, guardChecked)) / static_cast<double>(guardChecked);
        if (writtenHeight > 0) svg += rect(guardX, kTop, kGuardWidth, writtenHeight, kColourOutside);
        if (writtenHeight < kCellHeight)
            svg += rect(guardX, kTop + writtenHeight, kGuardWidth, kCellHeight - writtenHeight, kColourGuard);
    }
    // The "guard" caption sits 6 pixels above the column, centred on it.
    svg += "</g>\n" + text(guardX + kGuardWidth / 2, kTop - 6, "guard") + "\n";

    // The Cache's end, where the range crosses it.
    if (cacheItems > shape.start() && std::uint64_t{cacheItems} < std::uint64_t{shape.start()} + shape.count()) {
        // The mark is drawn only when the Cache's end falls strictly inside the range. Its x is
        // not rounded, unlike the cell edges.
        const double x = xOf(static_cast<double>(cacheItems - shape.start()));
        svg += "<g class=\"cache-end\">" +
               title("dataset item " + std::to_string(cacheItems) + ": the first past the Cache's Item count") +
               line(x, 4, x, bottom, " stroke-width=\"2\" stroke-dasharray=\"4 3\"") +
               text(x + 4, 14, "Cache's Item count " + std::to_string(cacheItems), "start") + "</g>\n";
    }

    // Dataset item 2^24, where the range crosses it: arithmetic kept in 24 bits fails from there on.
    constexpr std::uint64_t kItem24 = std::uint64_t{1} << 24;
    // The mark appears only when 2^24 falls strictly inside the range, as for the Cache mark. Its
    // caption is anchored at its end, left of the line, while the Cache caption starts right of
    // its line.
    if (shape.start() < kItem24 && kItem24 < std::uint64_t{shape.start()} + shape.count()) {
        const double x = xOf(static_cast<double>(kItem24 - shape.start()));
        svg += "<g class=\"mark-2-24\">" + title("dataset item 16777216 (2^24): the first past 24 bits") +
               line(x, 4, x, bottom, " stroke-width=\"2\" stroke-dasharray=\"2 2\"") +
               text(x - 4, 14, "2^24", "end") + "</g>\n";
    }

    // Axes: dataset items along, the share of each cell's items up.
    std::vector<std::pair<double, std::string>> ticks;
    // Places five ticks at the quarters of the range. The last label is clamped to count - 1 so it
    // names the last item: start 0 and count 1000 give 0, 250, 500, 750 and 999, the last drawn at
    // the right edge.
    for (int t = 0; t <= 4; ++t) {
        const double offset = count * t / 4;
        const std::uint64_t item = shape.start() + static_cast<std::uint64_t>(std::min(offset, count - 1));
        ticks.push_back({xOf(offset), std::to_string(item)});
    }
    svg += horizontalAxis(kLeft, kLeft + plotWidth, bottom, ticks,
                          "dataset item (" + std::to_string(shape.cellItems()) + " items per cell)");
    // The vertical scale is a share, so only its ends, 100% and 0%, are labelled.
    svg += text(kLeft - 6, kTop + 10, "100%", "end") + text(kLeft - 6, bottom, "0%", "end") + "\n";
    svg += verticalLabel(kTop, bottom, "share of items");
    return svg + "</svg>\n";
}

std::string localIdSvg(const std::vector<std::uint64_t>& byLocalId, const std::vector<std::uint64_t>& guardByLocalId) {
    constexpr double kTop = 10, kPlotHeight = 90;
    const double plotWidth = kWidth - kLeft - kRight;
    const double bottom = kTop + kPlotHeight;
    // ids and most are both at least one, so bar widths and heights never divide by zero when
    // byLocalId is empty or all zero.
    const std::size_t ids = std::max<std::size_t>(byLocalId.size(), 1);
    const std::uint64_t most =
        std::max<std::uint64_t>(byLocalId.empty() ? 1 : *std::max_element(byLocalId.begin(), byLocalId.end()), 1);
    // Bars share the 860-pixel plot evenly: 64 ids give 13.4375 pixels each.
    const double barWidth = plotWidth / static_cast<double>(ids);

    std::string svg = openSvg("local-ids", bottom + kAxisRoom, "failed items per local id");
    for (std::size_t id = 0; id < byLocalId.size(); ++id) {
        // Ids with no failures leave their slot blank.
        if (byLocalId[id] == 0) continue;
        // Heights are relative to the tallest bar, which fills the 90-pixel plot.
        const double height = kPlotHeight * static_cast<double>(byLocalId[id]) / static_cast<double>(most);
        // Guard writes count among an id's failed items, so they are clamped to them. Ids beyond
        // the end of guardByLocalId have none.
        const std::uint64_t guard = id < guardByLocalId.size() ? std::min(guardByLocalId[id], byLocalId[id]) : 0;
        // The guard part is drawn at the top of the bar and the rest below it: 8 failures with 2
        // guard writes at full height give 22.5 pixels, then 67.5.
        const double guardHeight = height * static_cast<double>(guard) / static_cast<double>(byLocalId[id]);
        const double x = kLeft + barWidth * static_cast<double>(id);
        svg += "<g class=\"bar\"" + attribute("data-local-id", std::to_string(id)) +
               attribute("data-failed", std::to_string(byLocalId[id])) +
               (guard > 0 ? attribute("data-guard-writes", std::to_string(guard)) : std::string()) + ">" +
               title("local id " + std::to_string(id) + ": " + std::to_string(byLocalId[id]) + " failed items" +
                     (guard > 0 ? ", " + std::to_string(guard) + " of them written into the guard" : "")) +
               (guardHeight > 0 ? rect(x, bottom - height, barWidth, guardHeight, kColourOutside) : std::string()) +
               (height > guardHeight ? rect(x, bottom - height + guardHeight, barWidth, height - guardHeight,
                                            kColourWrong)
                                     : std::string()) +
               "</g>\n";
    }
    std::vector<std::pair<double, std::string>> ticks;
    for (std::size_t t = 0; t <= 4; ++t) {
        // Ticks fall at the quarters of the ids, with the last one on the final id, each centred
        // on its bar: 64 ids give 0, 16, 32, 48 and 63.
        const std::size_t id = t == 4 ? ids - 1 : ids * t / 4;
        ticks.push_back({kLeft + barWidth * (static_cast<double>(id) + 0.5), std::to_string(id)});
    }
    svg += horizontalAxis(kLeft, kLeft + plotWidth, bottom, ticks, "local id (place in the work-group)");
    // The vertical axis is labelled only at its ends, 0 and the largest count.
    svg += line(kLeft, kTop, kLeft, bottom) + text(kLeft - 6, kTop + 10, std::to_string(most), "end") +
           text(kLeft - 6, bottom, "0", "end") + "\n";
    svg += verticalLabel(kTop, bottom, "failed items");
    return svg + "</svg>\n";
}

// Greedy word wrap at spaces into lines of at most width bytes, since size() counts bytes.
std::vector<std::string> wrapLabel(const std::string& label, std::size_t width) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t at = 0;
    while (at < label.size()) {
        const std::size_t space = label.find(' ', at);
        std::string word = label.substr(at, space == std::string::npos ? std::string::npos : space - at);
        at = space == std::string::npos ? label.size() : space + 1;
        // Runs of spaces yield empty words, which are skipped, so words are always joined by a
        // single space.
        if (word.empty()) continue;
        // A word joins the current line when it fits with its space. With width 10, "local" and
        // "size" make "local size" (10), but "256" would need 14 and starts a new line.
        if (!current.empty() && current.size() + 1 + word.size() <= width) {
            current += " " + word;
            continue;
        }
        if (!current.empty()) lines.push_back(current);
        // A word longer than a line fills lines of its own.
        while (word.size() > width) {
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        current = word;
    }
    // An empty or all-space label still yields one empty line, so callers always get at least one
    // line.
    if (!current.empty() || lines.empty()) lines.push_back(current);
    return lines;
}

std::string deviceGridSvg(const std::vector<std::vector<GridCell>>& rows, const std::vector<std::string>& rowLabels) {
    // A row's label wraps at its spaces to fit the room left of the cells
    // (about 34 characters of 12 px), and the row grows to hold its lines.
    constexpr double kTop = 10, kCellHeight = 26, kLabelWidth = 220, kLineHeight = 14;
    constexpr std::size_t kLabelCharacters = 34;
    // The grid is as wide as its longest row, and shorter rows simply end early.
    std::size_t columns = 0;
    for (const std::vector<GridCell>& row : rows)
        columns = std::max(columns, row.size());
    const double left = kLeft + kLabelWidth;
    // Cells are at most 60 pixels wide and shrink to share the 640 pixels right of the labels: 20
    // passes give 32 pixels each.
    const double cellWidth =
        std::min(60.0, (kWidth - left - kRight) / static_cast<double>(std::max<std::size_t>(columns, 1)));
    std::vector<std::vector<std::string>> labelLines;
    std::vector<double> rowTops;
    double bottom = kTop;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Rows beyond the end of rowLabels get an empty label, which is still one line.
        labelLines.push_back(wrapLabel(r < rowLabels.size() ? rowLabels[r] : "", kLabelCharacters));
        rowTops.push_back(bottom);
        // A row's height is 26 pixels or its label's lines at 14 each plus 10, whichever is more:
        // one line keeps 26, and three lines need 52.
        bottom += std::max(kCellHeight, kLineHeight * static_cast<double>(labelLines.back().size()) + 10);
    }
    // rowTops gets a final entry at bottom, so rowTops[r + 1] - rowTops[r] gives every row's
    // height, the last included.
    rowTops.push_back(bottom);

    std::string svg = openSvg("device-grid", bottom + kAxisRoom, "failed items per device and pass");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double y = rowTops[r];
        const double rowHeight = rowTops[r + 1] - rowTops[r];
        const std::vector<std::string>& lines = labelLines[r];
        // The first baseline is raised by half the extra lines so the block is centred on the row.
        // Each tspan resets x and steps 14 pixels down.
        std::string label = "<text class=\"grid-label\"" + attribute("x", left - 6) +
                            attribute("y", y + rowHeight / 2 + 4 -
                                               kLineHeight * static_cast<double>(lines.size() - 1) / 2) +
                            " text-anchor=\"end\" font-size=\"" + number(kLabelSize) + "\">";
        for (std::size_t k = 0; k < lines.size(); ++k)
            label += "<tspan" + attribute("x", left - 6) + (k == 0 ? "" : attribute("dy", kLineHeight)) + ">" +
                     escapeMarkup(lines[k]) + "</tspan>";
        svg += label + "</text>\n";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const GridCell& cell = rows[r][c];
            const double x = left + cellWidth * static_cast<double>(c);
            // Missing takes precedence over error, and error over any failure count.
            const char* fill = cell.missing      ? kColourUnchecked
                               : cell.error      ? kColourError
                               : cell.failed > 0 ? kColourWrong
                                                 : kColourRight;
            const std::string label = cell.missing ? "-" : cell.error ? "error" : std::to_string(cell.failed);
            std::string tip = (r < rowLabels.size() ? rowLabels[r] : "") + ", pass " + std::to_string(c + 1) + ": ";
            tip += cell.missing ? "not run"
                   : cell.error ? "a run produced no items"
                                : std::to_string(cell.failed) + " of " + std::to_string(cell.checked) + " items failed";
            // Error cells and cells with no failures get white text. The others keep the default
            // black fill.
            svg += "<g class=\"grid-cell\"" + attribute("data-failed", std::to_string(cell.failed)) + ">" + title(tip) +
                   rect(x + 1, y + 1, cellWidth - 2, rowHeight - 2, fill) +
                   text(x + cellWidth / 2, y + rowHeight / 2 + 4, label, "middle",
                        cell.error || (!cell.missing && cell.failed == 0) ? " fill=\"#FFFFFF\"" : "") +
                   "</g>\n";
        }
    }
    std::vector<std::pair<double, std::string>> ticks;
    // At most 16 pass numbers are labelled: 40 passes give a step of 3, so passes 1, 4, …, 40.
    const std::size_t every = columns > 16 ? (columns + 15) / 16 : 1;
    for (std::size_t c = 0; c < columns; c += every)
        ticks.push_back({left + cellWidth * (static_cast<double>(c) + 0.5), std::to_string(c + 1)});
    // The axis spans only the cells, which may end before the picture's right margin.
    svg += horizontalAxis(left, left + cellWidth * static_cast<double>(columns), bottom, ticks, "pass");
    svg += verticalLabel(kTop, bottom, "device");
    return svg + "</svg>\n";
}

// Picks a round step (1, 2, 2.5 or 5 times a power of ten) that is at least a quarter of most. It
// then lists the step's multiples from 0 until one reaches most: 1.73 gives step 0.5 and ticks 0
// to 2, and 80400 gives step 25000 and ticks 0 to 100000.
std::vector<double> axisTicks(double most) {
    // Zero, negative and NaN maxima fall back to 1, so the logarithm below is defined.
    if (!(most > 0)) most = 1;
    const double rough = most / 4;
    const double power = std::pow(10, std::floor(std::log10(rough)));
    // rough / power lies in [1, 10), so when it is above 5 no factor reaches it and ten times the
    // power is used.
    double step = power * 10;
    for (double factor : {1.0, 2.0, 2.5, 5.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    std::vector<double> ticks = {0};
    // The relative tolerance stops a tick that lands a hair below most from adding one more tick.
    // Each tick is the step times its index rather than a running sum, so rounding errors do not
    // accumulate.
    while (ticks.back() < most * (1 - 1e-12))
        ticks.push_back(step * static_cast<double>(ticks.size()));
    return ticks;
}

std::string axisFigure(double value, AxisFigures figures) {
    static constexpr const char* kPrefixes[] = {"", " k", " M", " G", " T"};
    std::size_t prefix = 0;
    // Rates are divided by a thousand, at most up to T. Ratios are left as they are and end in ×.
    if (figures == AxisFigures::rate)
        while (prefix + 1 < std::size(kPrefixes) && std::fabs(value) >= 1000) {
            value /= 1000;
            ++prefix;
        }
    char text[32];
    // %.3g keeps three significant digits and drops trailing zeros: 25000 as a rate prints "25 k",
    // and 2.5 as a ratio prints "2.5×".
    std::snprintf(text, sizeof text, "%.3g", value);
    return std::string(text) + (figures == AxisFigures::rate ? kPrefixes[prefix] : "\u00d7");
}

std::string spreadBarsSvg(const std::vector<SpreadBar>& bars, const std::string& valueLabel, AxisFigures figures) {
    constexpr double kTop = 10, kBarHeight = 22, kLabelWidth = 220;
    // The plot is 960 - 300 - 20 - 40 = 600 pixels wide.
    const double left = kLeft + kLabelWidth, plotWidth = kWidth - left - kRight - 40;
    // A ratio chart starts from 1, so the 1× reference line is always within the axis.
    double most = figures == AxisFigures::ratio ? 1 : 0;
    for (const SpreadBar& bar : bars)
        most = std::max({most, bar.value, bar.high});
    const std::vector<double> ticks = axisTicks(most);
    // The axis ends at the last tick, which is at or above every value and high, so no bar or
    // whisker runs past it.
    most = ticks.back();
    // Negative values are drawn at 0.
    const auto xOf = [&](double value) { return left + plotWidth * std::max(value, 0.0) / most; };
    const double bottom = kTop + kBarHeight * static_cast<double>(bars.size());

    std::string svg = openSvg("spread-bars", bottom + kAxisRoom, valueLabel);
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const SpreadBar& bar = bars[b];
        const double y = kTop + kBarHeight * static_cast<double>(b);
        svg += text(left - 6, y + kBarHeight / 2 + 4, bar.label, "end") + "\n";
        // The bar runs from the axis to value. The whisker spans low to high at the bar's middle,
        // with 10-pixel end caps.
        svg += "<g class=\"spread-bar\"" + attribute("data-value", number(bar.value)) + ">" +
               title(bar.label + ": " + number(bar.value) + " (" + number(bar.low) + " to " + number(bar.high) + ")" +
                     (bar.dim ? ", too short to time" : "") + (bar.note.empty() ? "" : "; " + bar.note)) +
               rect(left, y + 4, xOf(bar.value) - left, kBarHeight - 8, bar.dim ? kColourDim : kColourRight) +
               line(xOf(bar.low), y + kBarHeight / 2, xOf(bar.high), y + kBarHeight / 2, " stroke-width=\"2\"") +
               line(xOf(bar.low), y + 6, xOf(bar.low), y + kBarHeight - 6) +
               line(xOf(bar.high), y + 6, xOf(bar.high), y + kBarHeight - 6) + "</g>\n";
    }
    std::vector<std::pair<double, std::string>> tickMarks;
    for (double tick : ticks)
        tickMarks.push_back({xOf(tick), axisFigure(tick, figures)});
    svg += horizontalAxis(left, left + plotWidth, bottom, tickMarks, valueLabel);
    // The dashed 1× line rises 4 pixels above the first bar.
    if (figures == AxisFigures::ratio)
        svg += "<g class=\"reference-line\"" + attribute("data-value", number(1)) + ">" +
               title("1\u00d7: as fast as the first kernel") +
               line(xOf(1), kTop - 4, xOf(1), bottom, " stroke-width=\"1.5\" stroke-dasharray=\"5 3\"") + "</g>\n";
    return svg + "</svg>\n";
}

std::string stepChartSvg(const std::vector<Step>& steps, unsigned xMax, const std::string& xLabel,
                         const std::string& yLabel, unsigned markX, const std::string& markLabel) {
    constexpr double kTop = 24, kPlotHeight = 120;
    const double plotWidth = kWidth - kLeft - kRight;
    const double bottom = kTop + kPlotHeight;
    // yMax is at least 1, so yOf never divides by zero when steps is empty or all zero.
    unsigned yMax = 1;
    for (const Step& step : steps)
        yMax = std::max(yMax, step.y);
    // An xMax of 0 is scaled as 1.
    const double xScale = plotWidth / std::max(xMax, 1u);
    const auto xOf = [&](double x) { return kLeft + xScale * x; };
    const auto yOf = [&](double y) { return bottom - kPlotHeight * y / yMax; };

    std::string svg = openSvg("step-chart", bottom + kAxisRoom, yLabel + " against " + xLabel);
    std::string path;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Each step runs from its own x to the next step's x, and the last step runs to xMax.
        const double x0 = xOf(steps[i].x), x1 = xOf(i + 1 < steps.size() ? steps[i + 1].x : xMax);
        const double y = yOf(steps[i].y);
        // The path moves to the first step and then only draws lines, so the vertical jump between
        // steps is part of the stroke.
        path += (i == 0 ? "M" : " L") + number(x0) + " " + number(y) + " L" + number(x1) + " " + number(y);
        // An invisible band 8 pixels tall and at least 1 pixel wide covers each step and carries
        // its hover title.
        svg += "<g class=\"step\"" + attribute("data-from", std::to_string(steps[i].x)) +
               attribute("data-value", std::to_string(steps[i].y)) + ">" +
               title(xLabel + " from " + std::to_string(steps[i].x) + ": " + std::to_string(steps[i].y)) +
               rect(x0, y - 4, std::max(x1 - x0, 1.0), 8, "transparent") + "</g>\n";
    }
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + kColourRight + "\" stroke-width=\"2\"/>\n";
    // The mark is clamped to xMax so it stays on the plot. Its label anchors at its end in the
    // right half of the picture and at its start in the left, so it extends toward the centre.
    const double markAt = xOf(std::min(markX, xMax));
    svg += "<g class=\"mark\">" +
           line(markAt, kTop - 8, markAt, bottom, " stroke-width=\"2\" stroke-dasharray=\"4 3\"") +
           text(markAt, kTop - 12 < 12 ? 12 : kTop - 12, markLabel, markAt > kWidth / 2 ? "end" : "start") + "</g>\n";

    std::vector<std::pair<double, std::string>> ticks;
    // x ticks come every 32, or every 64 when xMax is above 256: an xMax of 1024 gives 17 ticks,
    // from 0 to 1024.
    const unsigned every = xMax > 256 ? 64 : 32;
    for (unsigned x = 0; x <= xMax; x += every)
        ticks.push_back({xOf(x), std::to_string(x)});
    svg += horizontalAxis(kLeft, kLeft + plotWidth, bottom, ticks, xLabel);
    svg += line(kLeft, kTop, kLeft, bottom) + "\n";
    // Above a maximum of 10, only every other y value is labelled.
    const unsigned yEvery = yMax > 10 ? 2 : 1;
    for (unsigned y = 0; y <= yMax; y += yEvery)
        svg += text(kLeft - 6, yOf(y) + 4, std::to_string(y), "end") + "\n";
    svg += verticalLabel(kTop, bottom, yLabel);
    return svg + "</svg>\n";
}

}  // namespace kernelsweep
