#include "kernelsweep/check/simulator_log.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <tuple>

namespace kernelsweep {
namespace {

// One report as the log has it: a first line, then lines indented by a tab,
// ended by an empty line.
struct RawReport {
    std::string headline;
    std::vector<std::string> body;  // without the leading tab
};

std::vector<RawReport> splitReports(const std::string& text) {
    std::vector<RawReport> reports;
    std::istringstream in(text);
    std::string line;
    bool open = false;
    while (std::getline(in, line)) {
        if (line.empty()) {
            open = false;
        } else if (line[0] == '\t' && open) {
            reports.back().body.push_back(line.substr(1));
        } else if (!open) {
            reports.push_back({line, {}});
            open = true;
        } else {
            // An unindented line inside a report: the fatal error's reason.
            reports.back().body.push_back(line);
        }
    }
    return reports;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool readTriple(const std::string& text, const char* name, std::array<std::uint64_t, 3>& ids) {
    const std::size_t at = text.find(std::string(name) + "(");
    if (at == std::string::npos) return false;
    unsigned long long x = 0, y = 0, z = 0;
    if (std::sscanf(text.c_str() + at + std::string(name).size(), "(%llu,%llu,%llu)", &x, &y, &z) != 3) return false;
    ids = {x, y, z};
    return true;
}

// What an LLVM instruction does to memory: "%2 = load i32, ..." reads,
// "store i32 %1, ..." writes.
std::string accessOf(const std::string& instruction) {
    const std::size_t equals = instruction.find(" = ");
    const std::string operation = instruction.substr(equals == std::string::npos ? 0 : equals + 3);
    if (startsWith(operation, "load ")) return "read";
    if (startsWith(operation, "store ")) return "write";
    if (startsWith(operation, "atomicrmw ") || startsWith(operation, "cmpxchg ")) return "atomic";
    return "";
}

// The sides of a report: "Entity:" once, or "First entity:" and "Second
// entity:", each followed by its instruction, "At line N (column C) of F:" and
// the source line.
std::vector<FindingSide> readSides(const RawReport& report) {
    std::vector<FindingSide> sides;
    for (std::size_t i = 0; i < report.body.size(); ++i) {
        const std::string line = trimmed(report.body[i]);
        if (startsWith(line, "Entity:") || startsWith(line, "First entity:") || startsWith(line, "Second entity:")) {
            FindingSide side;
            readTriple(line, "Global", side.workItem.global);
            readTriple(line, "Local", side.workItem.local);
            readTriple(line, "Group", side.workItem.group);
            if (i + 1 < report.body.size()) side.access = accessOf(trimmed(report.body[i + 1]));
            sides.push_back(side);
        } else if (startsWith(line, "At line ") && !sides.empty()) {
            unsigned lineNumber = 0, column = 0;
            if (std::sscanf(line.c_str(), "At line %u (column %u)", &lineNumber, &column) >= 1) {
                sides.back().line = lineNumber;
                sides.back().column = column;
                if (i + 1 < report.body.size()) sides.back().source = trimmed(report.body[i + 1]);
            }
        }
    }
    return sides;
}

bool lowerGlobalId(const FindingSide& a, const FindingSide& b) {
    return std::make_tuple(a.workItem.global[2], a.workItem.global[1], a.workItem.global[0]) <
           std::make_tuple(b.workItem.global[2], b.workItem.global[1], b.workItem.global[0]);
}

std::string place(const FindingSide& side, const std::string& file) {
    if (side.line == 0) return "";
    return " at " + file + ":" + std::to_string(side.line) + ":" + std::to_string(side.column) +
           (side.source.empty() ? "" : " (" + side.source + ")");
}

}  // namespace

std::string findingKind(const std::string& headline) {
    const std::string text = trimmed(headline);
    std::string space;
    for (const char* name : {"global", "local", "private", "constant"}) {
        if (text.find(std::string(" ") + name + " memory") != std::string::npos) {
            space = name;
            break;
        }
    }
    if (startsWith(text, "Invalid read of size")) return "invalid-read" + (space.empty() ? "" : "-" + space);
    if (startsWith(text, "Invalid write of size")) return "invalid-write" + (space.empty() ? "" : "-" + space);
    if (startsWith(text, "Index (") && text.find("exceeds") != std::string::npos) return "index-out-of-bounds";
    if (text.find("data race") != std::string::npos) {
        const std::size_t race = text.find(" data race");
        std::string sides = text.substr(0, race);  // "Read-write", "Write-write"
        for (char& c : sides)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return "data-race-" + sides + (space.empty() ? "" : "-" + space);
    }
    if (text.find("divergence") != std::string::npos) {
        return text.find("barrier") != std::string::npos ? "barrier-divergence" : "work-group-divergence";
    }
    if (text.find("ninitialized") != std::string::npos) return "uninitialized-value";
    // Another report: its words up to the first number or address, joined by hyphens.
    std::string kind;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '(') break;
        std::string cleaned;
        for (char c : word)
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
                cleaned += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (cleaned.empty()) continue;
        kind += (kind.empty() ? "" : "-") + cleaned;
    }
    return kind.empty() ? "simulator-report" : kind;
}

SimulatorLog readSimulatorLog(const std::string& text, const std::string& file) {
    SimulatorLog log;
    // kind, first line, first column, second line, second column -> index into findings
    std::map<std::tuple<std::string, unsigned, unsigned, unsigned, unsigned>, std::size_t> groups;
    for (const RawReport& report : splitReports(text)) {
        const std::string headline = trimmed(report.headline);
        if (startsWith(headline, "Oclgrind:") && headline.find("suppressing") != std::string::npos) {
            log.reportLimitReached = true;
            continue;
        }
        const std::vector<FindingSide> sides = readSides(report);
        if (startsWith(headline, "OCLGRIND FATAL ERROR")) {
            if (!log.fatalError.empty()) continue;
            std::string reason;
            for (const std::string& line : report.body) {
                if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
                    reason = trimmed(line);
                    break;
                }
            }
            log.fatalError = (reason.empty() ? headline : reason) + (sides.empty() ? "" : place(sides[0], file));
            continue;
        }
        if (sides.empty()) continue;  // a note without a work-item, not a fault
        const std::string kind = findingKind(headline);
        // A race between two places is one finding, whichever side the simulator names first.
        const bool swap = sides.size() > 1 && std::tie(sides[1].line, sides[1].column, sides[1].access) <
                                                  std::tie(sides[0].line, sides[0].column, sides[0].access);
        const FindingSide& first = swap ? sides[1] : sides[0];
        const FindingSide* second = sides.size() > 1 ? (swap ? &sides[0] : &sides[1]) : nullptr;
        const auto key =
            std::make_tuple(kind, first.line, first.column, second ? second->line : 0u, second ? second->column : 0u);
        const auto found = groups.find(key);
        if (found == groups.end()) {
            Finding finding;
            finding.kind = kind;
            finding.file = file;
            finding.first = first;
            if (second) finding.second = *second;
            finding.count = 1;
            groups.emplace(key, log.findings.size());
            log.findings.push_back(finding);
            continue;
        }
        Finding& finding = log.findings[found->second];
        ++finding.count;
        if (lowerGlobalId(first, finding.first)) {
            finding.first = first;
            if (second) finding.second = *second;
        }
    }
    std::stable_sort(log.findings.begin(), log.findings.end(), [](const Finding& a, const Finding& b) {
        return std::tie(a.first.line, a.first.column, a.kind) < std::tie(b.first.line, b.first.column, b.kind);
    });
    return log;
}

}  // namespace kernelsweep
