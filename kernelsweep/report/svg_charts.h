#pragma once
// The pictures of the HTML page, each one inline SVG text drawn here: a run's
// strip of cells over its range, its failures per local id, the devices ×
// passes grid, bars with their spread and the occupancy step chart. Colours come from one palette that
// stays apart for colour-blind readers (blue, orange, grey, purple: no red
// against green), every axis carries a text label, and every mark a <title>
// tooltip.

#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/failure_shape.h"

namespace kernelsweep {

// The palette (Okabe and Ito's colour-blind-safe colours).
constexpr const char* kColourRight = "#0072B2";      // blue
constexpr const char* kColourWrong = "#E69F00";      // orange
constexpr const char* kColourUnwritten = "#7F7F7F";  // grey
constexpr const char* kColourUnchecked = "#F2F2F2";  // near white: not compared (an interrupted run)
constexpr const char* kColourOutside = "#CC79A7";    // reddish purple: guard items written
constexpr const char* kColourGuard = "#009E73";      // bluish green: a guard zone nothing wrote into
constexpr const char* kColourError = "#000000";      // a run without items
constexpr const char* kColourDim = "#A6CDE6";        // pale blue: a figure shown but not ranked

// Text made safe for HTML and SVG content and attribute values.
std::string escapeMarkup(const std::string& text);

// A run's strip: one cell per shape.cells() entry, stacked by share (right at
// the bottom, then unwritten, then wrong on top, the unchecked rest above),
// the guard zone as one cell after a gap, the Cache's end marked when the
// range crosses cacheItems. Each cell is <g class="cell"> with data-first,
// data-last, data-checked, data-right, data-wrong and data-unwritten.
std::string stripSvg(const FailureShape& shape, std::uint32_t cacheItems);

// Failed items per local id, one bar each; the guard writes among them
// (guardByLocalId, empty when none) on top, in the guard's written colour.
std::string localIdSvg(const std::vector<std::uint64_t>& byLocalId,
                       const std::vector<std::uint64_t>& guardByLocalId = {});

// One value per cell of a grid: the failed items of a device in a pass, or
// none when a run of it produced no items.
struct GridCell {
    std::uint64_t failed = 0;
    std::uint64_t checked = 0;
    bool error = false;   // a run of the cell produced no items
    bool missing = true;  // no run of the cell came back (an interrupted sweep)
};

// A label cut into lines of at most width characters at its spaces; a word
// longer than a line is cut over lines of its own.
std::vector<std::string> wrapLabel(const std::string& label, std::size_t width);

// rows[r][c]: device r in pass c + 1; rowLabels name the devices, each whole,
// wrapped over as many lines as it needs.
std::string deviceGridSvg(const std::vector<std::vector<GridCell>>& rows, const std::vector<std::string>& rowLabels);

// One bar per label: its value and the spread from low to high drawn as a
// whisker, on an axis named valueLabel. Bars marked dim are drawn pale (figures
// shown but not to be ranked).
struct SpreadBar {
    std::string label;
    double value = 0, low = 0, high = 0;
    bool dim = false;
    std::string note;  // after the figures in the bar's title, when not empty
};
// How the value axis reads: rates with a unit prefix ("250 k", "1.5 M"), or
// ratios ("0.5×", "1×"), whose chart always reaches 1 and marks it with a line.
enum class AxisFigures { rate, ratio };
std::string spreadBarsSvg(const std::vector<SpreadBar>& bars, const std::string& valueLabel,
                          AxisFigures figures = AxisFigures::rate);

// Round steps for an axis from 0 to at least most (> 0): about four steps of
// 1, 2, 2.5 or 5 times a power of ten; the last tick is the first at or past most.
std::vector<double> axisTicks(double most);

// A tick's figure: "0", "250 k", "1.5 M" for rates; "0×", "0.5×", "1×" for ratios.
std::string axisFigure(double value, AxisFigures figures);

// A step chart: steps[i].y holds from steps[i].x to the next step's x (the
// last to xMax); a dashed mark at markX carries markLabel. Each step is
// <g class="step"> with data-from and data-value.
struct Step {
    unsigned x = 0;
    unsigned y = 0;
};
std::string stepChartSvg(const std::vector<Step>& steps, unsigned xMax, const std::string& xLabel,
                         const std::string& yLabel, unsigned markX, const std::string& markLabel);

}  // namespace kernelsweep
