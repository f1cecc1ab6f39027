#pragma once
// Reading a program's output in tests: its lines, the lines with a prefix,
// and whether a text holds a part.

#include <cstddef>
#include <string>
#include <vector>

namespace testproc {

// The lines of text without their newlines; a last line without one counts too.
std::vector<std::string> lines(const std::string& text);

// The lines of text that start with prefix.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix);

// The lines of text with every line that a report wrapped to width columns
// joined back into one: a line indented two spaces deeper than the line it
// goes on from, whose first word would not have fitted after that line,
// continues it.
std::vector<std::string> unwrappedLines(const std::string& text, std::size_t width = 120);

// The unwrapped lines of text that start with prefix.
std::vector<std::string> entriesStarting(const std::string& text, const std::string& prefix);

// The last of lines, or "" when there is none, so that a missing line fails
// the expectation on it instead of reading past the end.
std::string lastOf(const std::vector<std::string>& lines);

// What a terminal shows of each line: the text after its last carriage
// return, without the erase-to-end-of-line sequences.
std::vector<std::string> screenLines(const std::string& out);

bool contains(const std::string& text, const std::string& part);

}  // namespace testproc
