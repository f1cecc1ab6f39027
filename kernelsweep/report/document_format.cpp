#include "kernelsweep/report/document_format.h"

#include <cstdint>
#include <cstdio>

#include "refhash/keccak_sponge.h"

namespace kernelsweep {

std::string sourceKeccak256(const std::string& sourceText) {
    std::uint8_t digest[32];
    refhash::keccak256(sourceText.data(), sourceText.size(), digest);
    std::string hex;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

}  // namespace kernelsweep
