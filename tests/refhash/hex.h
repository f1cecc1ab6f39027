#pragma once
// Hex helpers for writing expected values the way they are published.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace refhash_test {

// "0a1b..." -> bytes; whitespace is ignored.
inline std::vector<std::uint8_t> bytesFromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c != ' ' && c != '\n') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Whitespace-separated hex numbers -> values, in order.
template <typename Word>
std::vector<Word> wordsFromHex(const std::string& hex) {
    std::vector<Word> words;
    std::istringstream in(hex);
    std::string token;
    while (in >> token)
        words.push_back(static_cast<Word>(std::stoull(token, nullptr, 16)));
    return words;
}

}  // namespace refhash_test
