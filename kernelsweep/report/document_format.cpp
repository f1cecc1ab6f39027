/*
 * Hashes the source text with Keccak-256 into 32 bytes and returns them as hexadecimal text.
 */
#include "kernelsweep/report/document_format.h"

#include <cstdint>
#include <cstdio>

#include "kernelsweep/format/hex_text.h"
#include "refhash/keccak_sponge.h"

namespace kernelsweep {

std::string sourceKeccak256(const std::string& sourceText) {
    std::uint8_t digest[32];
    refhash::keccak256(sourceText.data(), sourceText.size(), digest);
    return hexText(digest, sizeof digest);
}

}  // namespace kernelsweep
