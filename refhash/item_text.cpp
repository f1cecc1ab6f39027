#include "refhash/item_text.h"

namespace refhash {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Two hex digits per byte value, so that a Word takes four look-ups.
struct HexPairs {
    char pairs[256][2];
    constexpr HexPairs() : pairs() {
        for (int b = 0; b < 256; ++b) {
            pairs[b][0] = kHexDigits[b >> 4];
            pairs[b][1] = kHexDigits[b & 15];
        }
    }
};

constexpr HexPairs kHexPairs;

char* writeWord(char* out, std::uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char* pair = kHexPairs.pairs[(word >> shift) & 0xFFu];
        out[0] = pair[0];
        out[1] = pair[1];
        out += 2;
    }
    return out;
}

char* writeDecimal(char* out, std::uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

}  // namespace

char* formatItemLine(char* out, std::uint32_t index, const std::uint32_t* words) {
    out = writeDecimal(out, index);
    *out++ = ':';
    for (int w = 0; w < 16; ++w) {
        *out++ = ' ';
        out = writeWord(out, words[w]);
    }
    *out++ = '\n';
    return out;
}

}  // namespace refhash
