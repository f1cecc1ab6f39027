#pragma once
// One message hashed several ways through the Keccak sponge, and the check
// that every way gives the same digest. The fuzzer builds these cases from
// its input; a case that fails can be replayed as it is.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SpongeSplitCase {
    std::uint32_t digestBits = 512;  // 224, 256, 384 or 512
    std::vector<std::uint8_t> message;
    // Absorbed in this order, each clipped to what is left of the message;
    // whatever remains after them is absorbed as one last piece.
    std::vector<std::size_t> pieceLengths;
    unsigned misalignment = 0;              // 0..7 bytes past an 8-byte boundary
    bool emptyPiecesAsNull = false;         // an empty piece comes as a null pointer, like an empty vector's data()
    bool inPlace = false;                   // the digest overwrites the start of the message
    bool firstFinishWithoutOutput = false;  // finish once with no output buffer, then again with one
};

// nullptr when all ways agree and nothing outside the digest was written;
// otherwise a short description of the first disagreement.
const char* findSpongeSplitMismatch(const SpongeSplitCase& testCase);
