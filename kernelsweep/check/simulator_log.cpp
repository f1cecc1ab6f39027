/*
 * Parses the simulator's text log into findings. The log is split into reports, and each report's
 * sides give work-item ids, an access kind and a source place. Reports of the same kind at the
 * same places merge into one finding with a count. Reports placed in the tool's prelude lines go
 * to toolFindings instead of findings, and the first fatal error becomes fatalError.
 * readWorkerOutput and kernelCreationStop reuse the same splitting to pull refused runtime calls
 * and a kernel-creation failure out of a worker's error text.
 */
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

// A report opens at any line read while none is open and closes at the next empty line. While it
// is open, tab-indented lines become its body with the tab cut off. A tab-indented line read while
// no report is open starts a report itself, with its tab kept until the headline is trimmed.
std::vector<RawReport> splitReports(const std::string& text) {
    std::vector<RawReport> reports;
    std::istringstream in(text);
    std::string line;
    bool open = false;
    while (std::getline(in, line)) {
        // Several empty lines in a row just leave the report closed.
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

// Spaces and tabs are cut at the front, and spaces, tabs and carriage returns at the end, so lines
// of a CRLF log lose their \r. An all-blank string, or one like " \r", gives an empty string.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Finds name( in the text, as in Global(3,0,0), and reads the three numbers after it. ids is left
// as it was when the name is absent or fewer than three numbers parse.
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
    // With no " = " the whole instruction is the operation, as in a store, which assigns nothing.
    const std::size_t equals = instruction.find(" = ");
    const std::string operation = instruction.substr(equals == std::string::npos ? 0 : equals + 3);
    if (startsWith(operation, "load ")) return "read";
    if (startsWith(operation, "store ")) return "write";
    if (startsWith(operation, "atomicrmw ") || startsWith(operation, "cmpxchg ")) return "atomic";
    // OpenCL's atomic functions are calls: "call spir_func i32 @_Z10atomic_incPU3AS3Vj(...)".
    const std::size_t callee = operation.find(" @_Z");
    // The @_Z must come after a call for the callee to count. A mangled name gives its length in
    // digits after @_Z, so those digits are skipped and the name itself is compared with the
    // atomic prefixes.
    if (callee != std::string::npos && operation.find("call ") < callee) {
        std::size_t name = callee + 4;
        while (name < operation.size() && std::isdigit(static_cast<unsigned char>(operation[name])))
            ++name;
        if (operation.compare(name, 7, "atomic_") == 0 || operation.compare(name, 5, "atom_") == 0) return "atomic";
    }
    return "";
}

// The sides of a report: "Entity:" once, or "First entity:" and "Second
// entity:", each followed by its instruction, "At line N (column C) of F:"
// (the column left out when the compiler gave none) and the source line; or
// "Work-group: (x,y,z)" for a report on a whole work-group (a barrier that
// only some of its work-items reached).
std::vector<FindingSide> readSides(const RawReport& report, std::vector<std::string>& files) {
    // files runs parallel to sides: files[k] holds the file named for sides[k], and stays empty
    // until an At line names one.
    std::vector<FindingSide> sides;
    files.clear();
    for (std::size_t i = 0; i < report.body.size(); ++i) {
        const std::string line = trimmed(report.body[i]);
        if (startsWith(line, "Entity:") || startsWith(line, "First entity:") || startsWith(line, "Second entity:")) {
            FindingSide side;
            readTriple(line, "Global", side.workItem.global);
            readTriple(line, "Local", side.workItem.local);
            readTriple(line, "Group", side.workItem.group);
            // The instruction is read from the body line right after the entity line, and only its
            // access kind is kept.
            if (i + 1 < report.body.size()) side.access = accessOf(trimmed(report.body[i + 1]));
            sides.push_back(side);
            files.emplace_back();
        } else if (startsWith(line, "Work-group:")) {
            FindingSide side;
            side.wholeGroup = true;
            // The Work-group line's numbers are rewritten as Group(x,y,z) so readTriple can read
            // them. Only the group id is set for such a side.
            readTriple("Group" + trimmed(line.substr(std::string("Work-group:").size())), "Group", side.workItem.group);
            sides.push_back(side);
            files.emplace_back();
        } else if (startsWith(line, "At line ") && !sides.empty()) {
            unsigned lineNumber = 0, column = 0;
            // sscanf returns 1 when only the line number parses, and column then stays 0.
            if (std::sscanf(line.c_str(), "At line %u (column %u)", &lineNumber, &column) >= 1) {
                sides.back().line = lineNumber;
                sides.back().column = column;
                // "At line 8 (column 11) of input.cl:"
                const std::size_t of = line.find(") of ") != std::string::npos ? line.find(") of ") + 5
                                                                               : line.find(" of ") + 4;
                if (of >= 4 && of < line.size()) files.back() = line.substr(of, line.size() - of - (line.back() == ':'));
                // The source text is the body line after the At line.
                if (i + 1 < report.body.size()) sides.back().source = trimmed(report.body[i + 1]);
            }
        }
    }
    return sides;
}

// What a report says besides its work-items and places: the line of a
// work-group report that counts the work-items ("Only 22 out of 64 work-items
// executed barrier").
std::string detailOf(const RawReport& report) {
    // The first body line that starts with Only is returned, and a report with no such line gives
    // an empty detail.
    for (const std::string& raw : report.body) {
        const std::string line = trimmed(raw);
        if (startsWith(line, "Only ")) return line;
    }
    return "";
}

// Orders by global id with z most significant, then by group id, so a merged finding keeps the
// sides of its lowest work-item.
bool lowerGlobalId(const FindingSide& a, const FindingSide& b) {
    return std::make_tuple(a.workItem.global[2], a.workItem.global[1], a.workItem.global[0], a.workItem.group[2],
                           a.workItem.group[1], a.workItem.group[0]) <
           std::make_tuple(b.workItem.global[2], b.workItem.global[1], b.workItem.global[0], b.workItem.group[2],
                           b.workItem.group[1], b.workItem.group[0]);
}

// The line at a number (from 1) of text, trimmed; empty past its end.
std::string lineOfText(const std::string& text, unsigned number) {
    // Numbers 0 and 1 both give the first line, because the loop then skips no newline.
    std::size_t begin = 0;
    for (unsigned line = 1; line < number; ++line) {
        begin = text.find('\n', begin);
        if (begin == std::string::npos) return "";
        ++begin;
    }
    const std::size_t end = text.find('\n', begin);
    return trimmed(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

// A place the simulator named in the file it called namedFile: false when it
// lies in the tool's lines before the user's source; else the user's line, its
// text quoted from the user's source.
bool inUserSource(FindingSide& side, const std::string& namedFile, const PreludedSource& source) {
    // Without a line number or without a prelude, every place counts as the user's. Otherwise a
    // place in kSimulatorSourceName is the tool's, and any other place takes side.line as a line
    // of userText, quoting that line in place of the text the log gave.
    if (side.line == 0 || source.preludeLines == 0) return true;
    if (namedFile == kSimulatorSourceName) return false;
    side.source = lineOfText(source.userText, side.line);
    return true;
}

std::string place(const FindingSide& side, const std::string& file) {
    // A side without a line gives no place. Otherwise the form is " at file:line:column" with the
    // source in parentheses, for example " at input.cl:8:11 (x = y;)"; a missing column prints as
    // 0.
    if (side.line == 0) return "";
    return " at " + file + ":" + std::to_string(side.line) + ":" + std::to_string(side.column) +
           (side.source.empty() ? "" : " (" + side.source + ")");
}

// A report's first line up to its first digit: the same for every report of
// one kind however its addresses and sizes differ.
std::string withoutNumbers(const std::string& headline) {
    // A headline with no digit is kept whole, because find_first_of then gives npos.
    const std::size_t digit = headline.find_first_of("0123456789");
    return headline.substr(0, digit);
}

}  // namespace

bool isUninitializedKind(const std::string& kind) {
    return startsWith(kind, "uninitialized-");
}

const std::vector<std::string>& keptUninitializedSpaces() {
    static const std::vector<std::string> spaces = {"local", "private"};
    return spaces;
}

// Drops the uninitialized findings whose space is not listed in spaces and returns the sum of
// their counts, which is the number of reports they stood for. Other findings keep their order. An
// uninitialized finding with an empty space is dropped unless spaces holds the empty string.
std::uint64_t keepUninitializedIn(std::vector<Finding>& findings, const std::vector<std::string>& spaces) {
    std::uint64_t dropped = 0;
    std::vector<Finding> kept;
    for (Finding& finding : findings) {
        if (isUninitializedKind(finding.kind) &&
            std::find(spaces.begin(), spaces.end(), finding.space) == spaces.end()) {
            dropped += finding.count;
            continue;
        }
        kept.push_back(std::move(finding));
    }
    findings = std::move(kept);
    return dropped;
}

// Looks for " name memory" in the headline and returns the first of the four names found, in the
// order listed.
std::string findingSpace(const std::string& headline) {
    for (const char* name : {"global", "local", "private", "constant"}) {
        if (headline.find(std::string(" ") + name + " memory") != std::string::npos) return name;
    }
    return "";
}

std::string findingKind(const std::string& headline) {
    const std::string text = trimmed(headline);
    const std::string space = findingSpace(text);
    // The space becomes a suffix: an invalid read in global memory gives invalid-read-global.
    const std::string inSpace = space.empty() ? "" : "-" + space;
    if (startsWith(text, "Invalid read of size")) return "invalid-read" + inSpace;
    if (startsWith(text, "Invalid write of size")) return "invalid-write" + inSpace;
    if (startsWith(text, "Index (") && text.find("exceeds static array size") != std::string::npos)
        return "index-out-of-bounds";
    // Race kinds are lowered, so Write-write gives data-race-write-write, plus the space suffix.
    for (const char* sides : {"Read-write", "Write-write"}) {
        if (startsWith(text, std::string(sides) + " data race")) {
            std::string kind = "data-race-" + std::string(sides);
            for (char& c : kind)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return kind + inSpace;
        }
    }
    if (startsWith(text, "Work-group divergence detected (barrier)")) return "barrier-divergence";
    if (startsWith(text, "Work-group divergence detected (async copy)")) return "async-copy-divergence";
    if (startsWith(text, "Uninitialized value written to")) return "uninitialized-value-written" + inSpace;
    if (startsWith(text, "Uninitialized address used to")) return "uninitialized-address" + inSpace;
    if (startsWith(text, "Controlflow depends on uninitialized value")) return "uninitialized-branch";
    if (startsWith(text, "Instruction depends on an uninitialized index value")) return "uninitialized-index";
    if (startsWith(text, "Unaligned address on ")) return "unaligned-atomic";
    if (startsWith(text, "Invalid read from write-only buffer")) return "invalid-read-from-write-only-buffer";
    if (startsWith(text, "Invalid write to read-only buffer")) return "invalid-write-to-read-only-buffer";
    if (startsWith(text, "Invalid read from buffer mapped for writing")) return "invalid-read-from-mapped-buffer";
    if (startsWith(text, "Invalid write to mapped buffer")) return "invalid-write-to-mapped-buffer";
    // Every headline of no known form falls back to kSimulatorReport, and readSimulatorLog then
    // tells these apart by their text up to the first digit.
    return kSimulatorReport;
}

SimulatorLog readSimulatorLog(const std::string& text, const std::string& file, const PreludedSource& source) {
    SimulatorLog log;
    // kind, report without numbers (for reports of no known kind), first
    // line, first column, second line, second column, the tool's -> index
    // into findings or toolFindings
    using Key = std::tuple<std::string, std::string, unsigned, unsigned, unsigned, unsigned, bool>;
    // Maps a finding's key to its index in findings or toolFindings; the bool in the key says
    // which of the two vectors.
    std::map<Key, std::size_t> groups;
    for (const RawReport& report : splitReports(text)) {
        const std::string headline = trimmed(report.headline);
        // The simulator's notice that it is suppressing further reports only sets
        // reportLimitReached and never becomes a finding.
        if (startsWith(headline, "Oclgrind:") && headline.find("suppressing") != std::string::npos) {
            log.reportLimitReached = true;
            continue;
        }
        std::vector<std::string> files;
        std::vector<FindingSide> sides = readSides(report, files);
        bool tools = false;
        // A report belongs to the tool when any of its sides lies in the prelude. inUserSource
        // comes first in the expression so that it runs for every side, quoting each side's user
        // source.
        for (std::size_t s = 0; s < sides.size(); ++s)
            tools = !inUserSource(sides[s], files[s], source) || tools;
        if (startsWith(headline, "OCLGRIND FATAL ERROR")) {
            // Only the first fatal error is kept; later ones are skipped.
            if (!log.fatalError.empty()) continue;
            std::string reason;
            for (const std::string& line : report.body) {
                // The reason is the first body line that is not indented, which splitReports keeps
                // whole inside an open report.
                if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
                    reason = trimmed(line);
                    break;
                }
            }
            std::string where;
            if (!sides.empty())
                where = tools ? " in line " + std::to_string(sides[0].line) + " of the tool's own code before " + file
                              : place(sides[0], file);
            log.fatalError = (reason.empty() ? headline : reason) + where;
            continue;
        }
        // A report with no sides still becomes a finding, with one default side so that first
        // exists.
        if (sides.empty()) sides.emplace_back();  // a report without a place is still a report
        const std::string kind = findingKind(headline);
        // A race between two places is one finding, whichever side the simulator names first.
        const bool swap = sides.size() > 1 && std::tie(sides[1].line, sides[1].column, sides[1].access) <
                                                  std::tie(sides[0].line, sides[0].column, sides[0].access);
        const FindingSide& first = swap ? sides[1] : sides[0];
        const FindingSide* second = sides.size() > 1 ? (swap ? &sides[0] : &sides[1]) : nullptr;
        std::vector<Finding>& findings = tools ? log.toolFindings : log.findings;
        // Known kinds are grouped by kind and places alone. Reports of no known kind all share one
        // kind, so their numberless headline keeps different reports apart.
        const Key key{kind,        kind == kSimulatorReport ? withoutNumbers(headline) : "",
                      first.line,  first.column,
                      second ? second->line : 0u,
                      second ? second->column : 0u,
                      tools};
        const auto found = groups.find(key);
        if (found == groups.end()) {
            Finding finding;
            finding.kind = kind;
            finding.file = file;
            finding.first = first;
            if (second) finding.second = *second;
            finding.count = 1;
            finding.report = headline;
            finding.detail = detailOf(report);
            finding.space = findingSpace(headline);
            // The index is taken before push_back, so it names the finding about to be added.
            groups.emplace(key, findings.size());
            findings.push_back(finding);
            continue;
        }
        Finding& finding = findings[found->second];
        ++finding.count;
        // A repeat only raises the count, unless its first side has a lower global id. That side
        // then becomes the finding's example, with its second side and detail. The headline and
        // space stay those of the first report.
        if (lowerGlobalId(first, finding.first)) {
            finding.first = first;
            if (second) finding.second = *second;
            finding.detail = detailOf(report);
        }
    }
    for (std::vector<Finding>* findings : {&log.findings, &log.toolFindings}) {
        // Both lists end sorted by the first side's line and column, then by kind; stable_sort
        // keeps the log's order among equal keys.
        std::stable_sort(findings->begin(), findings->end(), [](const Finding& a, const Finding& b) {
            return std::tie(a.first.line, a.first.column, a.kind) < std::tie(b.first.line, b.first.column, b.kind);
        });
    }
    return log;
}

// fatalError comes from readSimulatorLog. The same reports are then read again: runtime error
// reports become RefusedCall entries, and every other headline and each non-blank body line go
// into otherLines.
WorkerOutput readWorkerOutput(const std::string& text, const std::string& file) {
    WorkerOutput output;
    output.fatalError = readSimulatorLog(text, file).fatalError;
    for (const RawReport& report : splitReports(text)) {
        const std::string headline = trimmed(report.headline);
        if (startsWith(headline, "OCLGRIND FATAL ERROR")) continue;
        if (headline != "Oclgrind - OpenCL runtime error detected") {
            output.otherLines.push_back(headline);
            for (const std::string& line : report.body)
                if (!trimmed(line).empty()) output.otherLines.push_back(trimmed(line));
            continue;
        }
        RefusedCall call;
        for (const std::string& line : report.body) {
            const std::string part = trimmed(line);
            // Function: and Error: lines fill their fields, with 9 and 6 the lengths of those
            // labels. Every other non-blank line is joined into reason with "; ".
            if (startsWith(part, "Function:")) {
                call.function = trimmed(part.substr(9));
            } else if (startsWith(part, "Error:")) {
                call.status = trimmed(part.substr(6));
            } else if (!part.empty()) {
                call.reason += (call.reason.empty() ? "" : "; ") + part;
            }
        }
        output.refusedCalls.push_back(call);
    }
    return output;
}

std::string refusedCallText(const RefusedCall& call) {
    // Example: a function clEnqueueNDRangeKernel, a status CL_INVALID_VALUE and a reason r give
    // "the simulator refused clEnqueueNDRangeKernel (CL_INVALID_VALUE): r".
    return "the simulator refused " + (call.function.empty() ? std::string("a call") : call.function) +
           (call.status.empty() ? "" : " (" + call.status + ")") + (call.reason.empty() ? "" : ": " + call.reason);
}

std::optional<KernelCreationStop> kernelCreationStop(const std::string& workerErrors) {
    const std::string marker = "When creating kernel '";
    // The kernel name is the text between the marker and the next quote; no marker or no closing
    // quote gives nullopt. The reason is the first fatal error parsed from the same text, or a
    // fixed phrase when none is found.
    const std::size_t at = workerErrors.find(marker);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t begin = at + marker.size();
    const std::size_t end = workerErrors.find('\'', begin);
    if (end == std::string::npos) return std::nullopt;
    const std::string reason = readSimulatorLog(workerErrors, "").fatalError;
    return KernelCreationStop{workerErrors.substr(begin, end - begin),
                              "cannot create the kernel: " + (reason.empty() ? std::string("(no reason given)") : reason)};
}

}  // namespace kernelsweep
