#include "test_equipment/fake_opencl/escaping.h"

#include <cstdio>
#include <cstdlib>

namespace fakecl {

std::string escapeField(const std::string& raw) {
    std::string escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '\\') {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string unescapeField(const std::string& escaped) {
    std::string raw;
    raw.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x') {
            const std::string hex = escaped.substr(i + 2, 2);
            raw += static_cast<char>(std::strtoul(hex.c_str(), nullptr, 16));
            i += 3;
        } else {
            raw += escaped[i];
        }
    }
    return raw;
}

}  // namespace fakecl
