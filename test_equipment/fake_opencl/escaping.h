#pragma once
// The log and script files hold one record per line, with fields separated by
// blanks; values are escaped so that any bytes fit in one field.

#include <string>

namespace fakecl {

// Bytes up to 0x20, from 0x7F, and the backslash become \xNN (two hex digits).
std::string escapeField(const std::string& raw);

// Reverses escapeField; also accepts text that needed no escaping.
std::string unescapeField(const std::string& escaped);

}  // namespace fakecl
