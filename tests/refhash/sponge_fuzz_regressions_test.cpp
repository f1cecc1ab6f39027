// Inputs on which the sponge fuzzer (fuzz/sponge_fuzzer.cpp) stopped, decoded
// into cases and replayed through the fuzzer's own check.

#include "sponge_split_case.h"

#include <gtest/gtest.h>

namespace {

struct Replay {
    const char* what;
    SpongeSplitCase testCase;
};

SpongeSplitCase withNullEmptyPieces(std::uint32_t digestBits, std::vector<std::uint8_t> message,
                                    std::vector<std::size_t> pieceLengths, unsigned misalignment, bool inPlace,
                                    bool firstFinishWithoutOutput) {
    SpongeSplitCase testCase;
    testCase.digestBits = digestBits;
    testCase.message = std::move(message);
    testCase.pieceLengths = std::move(pieceLengths);
    testCase.misalignment = misalignment;
    testCase.emptyPiecesAsNull = true;
    testCase.inPlace = inPlace;
    testCase.firstFinishWithoutOutput = firstFinishWithoutOutput;
    return testCase;
}

// An empty absorb with a null pointer while a partial block was pending handed
// that null pointer to memcpy. The digest was right, so only
// UndefinedBehaviorSanitizer (the sanitizer build) stops on the old code.
TEST(SpongeFuzzRegressions, ReplayedCasesAgree) {
    const Replay replays[] = {
        {"fuzzer finding: the empty remainder after a 1-byte piece",
         withNullEmptyPieces(512, {0x9b}, {299}, 7, true, true)},
        {"the same fault between two pieces of a partial block",
         withNullEmptyPieces(224, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {3, 0, 7}, 1, false, false)},
    };
    for (const Replay& replay : replays) {
        if (const char* mismatch = findSpongeSplitMismatch(replay.testCase)) {
            ADD_FAILURE() << replay.what << ": " << mismatch;
        }
    }
}

}  // namespace
