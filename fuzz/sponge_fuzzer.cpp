// libFuzzer entry: turns the input into a SpongeSplitCase and stops the run
// with a crash when the ways of hashing it disagree.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sponge_split_case.h"

namespace {

// Up to 16 pieces of up to 300 bytes: enough to start, complete and straddle
// blocks of every rate (72 to 144 bytes) several times over.
constexpr std::size_t kMaxPieces = 16;
constexpr std::size_t kMaxPieceLength = 300;

// Settings come from the tail of the input, the message is what is left at
// its front.
SpongeSplitCase caseFromInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    SpongeSplitCase testCase;
    testCase.digestBits = input.PickValueInArray<std::uint32_t>({224, 256, 384, 512});
    testCase.misalignment = input.ConsumeIntegralInRange<unsigned>(0, 7);
    testCase.emptyPiecesAsNull = input.ConsumeBool();
    testCase.inPlace = input.ConsumeBool();
    testCase.firstFinishWithoutOutput = input.ConsumeBool();
    const std::size_t pieces = input.ConsumeIntegralInRange<std::size_t>(0, kMaxPieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        testCase.pieceLengths.push_back(input.ConsumeIntegralInRange<std::size_t>(0, kMaxPieceLength));
    }
    testCase.message = input.ConsumeRemainingBytes<std::uint8_t>();
    return testCase;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SpongeSplitCase testCase = caseFromInput(data, size);
    if (const char* mismatch = findSpongeSplitMismatch(testCase)) {
        std::fprintf(stderr, "sponge mismatch (%u-bit digest, %zu-byte message, %zu pieces, offset %u%s%s%s): %s\n",
                     static_cast<unsigned>(testCase.digestBits), testCase.message.size(), testCase.pieceLengths.size(),
                     testCase.misalignment, testCase.emptyPiecesAsNull ? ", empty pieces as null" : "",
                     testCase.inPlace ? ", in place" : "",
                     testCase.firstFinishWithoutOutput ? ", first finish without output" : "", mismatch);
        std::abort();
    }
    return 0;
}
