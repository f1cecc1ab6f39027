/*
 * Turns clang's -E output back into the places each line came from. Each line marker sets the file
 * and line number of the output lines after it, and forEachUserLine hands every non-blank line
 * outside system headers and '<'-named text to a visitor, with its file, line and text. keptLines
 * gathers those places per file, linesOnlyIn takes the difference of two such maps, and
 * emulationsCalled scans the same lines for the prelude's kernelsweep_ names.
 */
#include "kernelsweep/amd_paths/preprocessed_lines.h"

#include <cctype>
#include <sstream>

namespace kernelsweep::amd_paths {
namespace {

struct Marker {
    unsigned line = 0;
    std::string file;
    bool system = false;
};

// "# 12 \"name\" 1 3": the next output line is line 12 of name; flag 3 marks a system header.
bool readMarker(const std::string& text, Marker& marker) {
    std::size_t at = 0;
    if (text.empty() || text[0] != '#') return false;
    at = text.find_first_not_of(' ', 1);
    if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    marker.line = static_cast<unsigned>(std::stoul(text.substr(at, end - at)));
    const std::size_t open = text.find('"', end);
    if (open == std::string::npos) return false;
    std::string name;
    std::size_t i = open + 1;
    for (; i < text.size() && text[i] != '"'; ++i) {
        // A backslash keeps the next character as it is, so an escaped quote does not end the
        // name.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        name += text[i];
    }
    marker.file = name;
    std::istringstream flags(text.substr(std::min(i + 1, text.size())));
    marker.system = false;
    for (int flag = 0; flags >> flag;)
        if (flag == 3) marker.system = true;
    return true;
}

bool isToolText(const Marker& marker) {
    return marker.system || marker.file.empty() || marker.file[0] == '<';
}

template <typename Visit>
void forEachUserLine(const std::string& preprocessed, Visit visit) {
    std::istringstream in(preprocessed);
    std::string text;
    Marker at;
    // Lines before the first marker fall under <unknown>, which isToolText rejects, so they are
    // never visited.
    at.line = 1;
    at.file = "<unknown>";
    while (std::getline(in, text)) {
        Marker marker;
        if (readMarker(text, marker)) {
            // The marker gives the number of the line after it, so the marker itself is not
            // counted.
            at = marker;
            continue;
        }
        // Blank lines are not visited but still advance the count below, so later lines keep their
        // numbers.
        if (!isToolText(at) && text.find_first_not_of(" \t\r") != std::string::npos) visit(at.file, at.line, text);
        ++at.line;
    }
}

}  // namespace

KeptLines keptLines(const std::string& preprocessed) {
    KeptLines kept;
    forEachUserLine(preprocessed,
                    [&](const std::string& file, unsigned line, const std::string&) { kept[file].insert(line); });
    return kept;
}

KeptLines linesOnlyIn(const KeptLines& kept, const KeptLines& other) {
    KeptLines only;
    for (const auto& [file, lines] : kept) {
        const auto found = other.find(file);
        for (const unsigned line : lines)
            if (found == other.end() || !found->second.count(line)) only[file].insert(line);
    }
    return only;
}

std::set<std::string> emulationsCalled(const std::string& preprocessed) {
    std::set<std::string> names;
    forEachUserLine(preprocessed, [&](const std::string&, unsigned, const std::string& text) {
        static const std::string prefix = "kernelsweep_";
        for (std::size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            // A match inside a longer identifier such as my_kernelsweep_x is skipped, and the
            // search resumes one character on.
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
            std::size_t end = at + prefix.size();
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
                ++end;
            const std::string name = text.substr(at + prefix.size(), end - at - prefix.size());
            // Only these prefixes count: kernelsweep_amdgcn_perm gives __builtin_amdgcn_perm and
            // kernelsweep_get_sub_group_id gives get_sub_group_id, while a get_ name without
            // sub_group, like any other name, is dropped.
            if (name.rfind("amdgcn_", 0) == 0)
                names.insert("__builtin_" + name);
            else if (name.rfind("amd_", 0) == 0 || name.rfind("sub_group_", 0) == 0 ||
                     (name.rfind("get_", 0) == 0 && name.find("sub_group") != std::string::npos))
                names.insert(name);
        }
    });
    return names;
}

}  // namespace kernelsweep::amd_paths
