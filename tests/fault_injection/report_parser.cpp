#include "report_parser.h"

#include <regex>

namespace faults {

namespace {

constexpr int kItems = 64;
constexpr int kWords = 16;

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));  // what follows the last line feed
    return lines;
}

}  // namespace

ParsedReport parseReport(const std::string& out) {
    static const std::regex rowLine("res_([0-2])  ((0x[0-9A-F]{8} ){16})");
    ParsedReport report;
    for (auto& row : report.rows)
        row.assign(kItems * kWords, 0);

    const std::vector<std::string> lines = splitLines(out);
    // The build line, five lines per block, two empty lines and the prompt.
    const std::size_t expectedLines = 1 + 5 * kItems + 3;
    if (lines.size() != expectedLines) {
        report.error = std::to_string(lines.size()) + " lines instead of " + std::to_string(expectedLines);
        return report;
    }
    const auto fail = [&](std::size_t line, const std::string& what) {
        report.error = "line " + std::to_string(line + 1) + " " + what + ": \"" + lines[line] + "\"";
        return report;
    };
    if (lines[0] != "Compiling OpenCl") return fail(0, "is not the build line");
    for (int item = 0; item < kItems; ++item) {
        const std::size_t first = 1 + 5 * static_cast<std::size_t>(item);
        if (!lines[first].empty()) return fail(first, "should be empty");
        if (lines[first + 1] != "Block " + std::to_string(item)) return fail(first + 1, "is not the block label");
        for (int row = 0; row < 3; ++row) {
            const std::size_t at = first + 2 + static_cast<std::size_t>(row);
            std::smatch match;
            if (!std::regex_match(lines[at], match, rowLine) || match[1] != std::to_string(row)) {
                return fail(at, "is not row " + std::to_string(row));
            }
            const std::string words = match[2];
            for (int w = 0; w < kWords; ++w) {
                report.rows[row][item * kWords + w] = static_cast<std::uint32_t>(
                    std::stoul(words.substr(static_cast<std::size_t>(w) * 11 + 2, 8), nullptr, 16));
            }
        }
    }
    const std::size_t end = 1 + 5 * kItems;
    if (!lines[end].empty() || !lines[end + 1].empty() || lines[end + 2] != "Press any key to exit...") {
        return fail(end, "does not start the closing prompt, two line feeds and no line feed after it");
    }
    return report;
}

}  // namespace faults
