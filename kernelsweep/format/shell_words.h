#pragma once
// A command line printed so that a POSIX shell reads it back as the same words.

#include <string>
#include <vector>

namespace kernelsweep {

// The word as a shell reads it back: unchanged when it holds only characters no
// shell treats specially (letters, digits and _ @ % + = : , . / -), otherwise
// in single quotes, each ' inside written '\''. An empty word is ''.
std::string shellQuoted(const std::string& word);

// The words quoted and joined by single spaces.
std::string shellCommand(const std::vector<std::string>& words);

}  // namespace kernelsweep
