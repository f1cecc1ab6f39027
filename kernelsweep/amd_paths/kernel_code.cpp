#include "kernelsweep/amd_paths/kernel_code.h"

#include <cctype>
#include <set>
#include <sstream>

namespace kernelsweep::amd_paths {
namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '-';
}

// The names after '@' in text ("@foo", "@\"quoted name\"").
std::set<std::string> globalNames(const std::string& text) {
    std::set<std::string> names;
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        std::size_t end = at + 1;
        if (end < text.size() && text[end] == '"') {
            end = text.find('"', end + 1);
            if (end == std::string::npos) break;
            ++end;
        } else {
            while (end < text.size() && isNameChar(text[end]))
                ++end;
        }
        if (end > at + 1) names.insert(text.substr(at + 1, end - at - 1));
    }
    return names;
}

// A line without its metadata attachments ("!tbaa !12", "!kernel_arg_type !5")
// and attribute-group references ("#3").
std::string withoutNumbering(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if ((c == '!' || c == '#') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == ',')) {
            std::size_t end = i + 1;
            while (end < line.size() && isNameChar(line[end]))
                ++end;
            // "!name !N" goes as a pair; so does a lone "!N" or "#N".
            if (c == '!' && end < line.size() && line[end] == ' ' && end + 1 < line.size() && line[end + 1] == '!') {
                end += 2;
                while (end < line.size() && isNameChar(line[end]))
                    ++end;
            }
            if (end > i + 1) {
                while (!out.empty() && (out.back() == ' ' || out.back() == ','))
                    out.pop_back();
                i = end;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// The name a "define" or global line defines: "define ... @name(" or "@name = ...".
std::string definedName(const std::string& line) {
    const std::size_t at = line.find('@');
    if (at == std::string::npos) return "";
    const std::set<std::string> names = globalNames(line.substr(at, line.find_first_of("( =", at) - at));
    return names.empty() ? "" : *names.begin();
}

}  // namespace

std::map<std::string, std::string> kernelCode(const std::string& ir, const std::vector<std::string>& kernels) {
    // Every definition: a function's lines up to its closing brace, a global's one line.
    std::map<std::string, std::string> definitions;
    std::istringstream in(ir);
    std::string current, body;
    for (std::string line; std::getline(in, line);) {
        if (!current.empty()) {
            body += withoutNumbering(line) + "\n";
            if (line == "}") {
                definitions[current] = body;
                current.clear();
            }
            continue;
        }
        if (line.rfind("define ", 0) == 0) {
            current = definedName(line);
            body = withoutNumbering(line) + "\n";
            if (current.empty()) current = "?";
        } else if (line.rfind("@", 0) == 0) {
            const std::string name = definedName(line);
            if (!name.empty()) definitions[name] = withoutNumbering(line) + "\n";
        }
    }

    std::map<std::string, std::string> code;
    for (const std::string& kernel : kernels) {
        if (definitions.count(kernel) == 0) continue;
        std::set<std::string> reached{kernel};
        std::vector<std::string> pending{kernel};
        std::string text;
        while (!pending.empty()) {
            const std::string name = pending.back();
            pending.pop_back();
            const auto found = definitions.find(name);
            if (found == definitions.end()) continue;  // declared only: a built-in or the device's library
            for (const std::string& named : globalNames(found->second))
                if (reached.insert(named).second) pending.push_back(named);
        }
        // In name order, so that the text does not depend on the order of the walk.
        for (const std::string& name : reached) {
            const auto found = definitions.find(name);
            text += found == definitions.end() ? "declare @" + name + "\n" : found->second;
        }
        code[kernel] = text;
    }
    return code;
}

}  // namespace kernelsweep::amd_paths
