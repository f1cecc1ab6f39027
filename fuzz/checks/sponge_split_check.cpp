#include "sponge_split_case.h"

#include <algorithm>
#include <cstring>

#include "refhash/keccak_sponge.h"

using namespace refhash;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxDigestBytes = 64;
constexpr std::uint8_t kMarker = 0xA7;

// 8-byte aligned memory filled with a marker byte. Comparing all of it before
// and after a call shows any byte written where only the digest may go.
class Scratch {
  public:
    // Room for payload bytes at the given misalignment (at least a whole
    // digest, so the digest can overwrite a short message), plus a tail.
    Scratch(std::size_t payload, unsigned misalignment)
        : size_(misalignment + std::max(payload, kMaxDigestBytes) + 8), words_(size_ / 8 + 1) {
        std::memset(words_.data(), kMarker, size_);
    }

    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(words_.data()); }
    std::size_t size() const { return size_; }

    Bytes contents() const {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(words_.data());
        return Bytes(bytes, bytes + size_);
    }

    // True if the memory is what it was, except for exactly the given digest at offset.
    bool changedOnlyBy(const Bytes& before, std::size_t offset, const std::uint8_t* digest,
                       std::size_t digestBytes) const {
        Bytes expected = before;
        std::memcpy(expected.data() + offset, digest, digestBytes);
        return contents() == expected;
    }

  private:
    std::size_t size_;
    std::vector<std::uint64_t> words_;
};

// A record full of leftovers, as a reused one would be: init must clear it.
void initOverLeftovers(KeccakSponge& sponge, std::uint32_t digestBits, std::uint8_t leftover) {
    std::memset(&sponge, leftover, sizeof sponge);
    spongeInit(sponge, digestBits);
}

// The one-shot form from memory at the case's misalignment, once into a
// separate buffer and once over its own input.
const char* checkOneShot(const SpongeSplitCase& testCase, const std::uint8_t* reference) {
    const std::size_t length = testCase.message.size();
    const unsigned at = testCase.misalignment;

    Scratch input(length, at);
    if (length > 0) std::memcpy(input.data() + at, testCase.message.data(), length);
    const Bytes inputBefore = input.contents();
    Scratch output(kMaxDigestBytes, at);
    const Bytes outputBefore = output.contents();

    keccak512(input.data() + at, length, output.data() + at);
    if (std::memcmp(output.data() + at, reference, kMaxDigestBytes) != 0) {
        return "keccak512 differs from the sponge's one-call digest";
    }
    if (!output.changedOnlyBy(outputBefore, at, reference, kMaxDigestBytes)) {
        return "keccak512 wrote outside its digest";
    }
    if (input.contents() != inputBefore) return "keccak512 changed its input";

    keccak512(input.data() + at, length, input.data() + at);
    if (std::memcmp(input.data() + at, reference, kMaxDigestBytes) != 0) {
        return "keccak512 over its own input differs from the sponge's one-call digest";
    }
    if (!input.changedOnlyBy(inputBefore, at, reference, kMaxDigestBytes)) {
        return "keccak512 over its own input wrote outside its digest";
    }
    return nullptr;
}

}  // namespace

const char* findSpongeSplitMismatch(const SpongeSplitCase& testCase) {
    const std::size_t length = testCase.message.size();
    const std::size_t digestBytes = testCase.digestBits / 8;
    const unsigned at = testCase.misalignment;

    // Reference: the whole message in a single call from aligned memory.
    Scratch aligned(length, 0);
    if (length > 0) std::memcpy(aligned.data(), testCase.message.data(), length);
    KeccakSponge whole;
    initOverLeftovers(whole, testCase.digestBits, 0x5C);
    spongeAbsorb(whole, aligned.data(), length);
    std::uint8_t reference[kMaxDigestBytes];
    spongeFinish(whole, reference);

    // The same message in pieces from memory at the case's misalignment.
    Scratch input(length, at);
    if (length > 0) std::memcpy(input.data() + at, testCase.message.data(), length);
    const Bytes inputBefore = input.contents();
    Scratch output(digestBytes, at);
    const Bytes outputBefore = output.contents();

    KeccakSponge split;
    initOverLeftovers(split, testCase.digestBits, 0xC3);
    const std::uint8_t* next = input.data() + at;
    std::size_t left = length;
    for (std::size_t wanted : testCase.pieceLengths) {
        const std::size_t piece = std::min(wanted, left);
        spongeAbsorb(split, piece == 0 && testCase.emptyPiecesAsNull ? nullptr : next, piece);
        next += piece;
        left -= piece;
        if (split.fillCount != (length - left) % split.rateBytes) {
            return "the fill count is not the bytes absorbed so far modulo the rate";
        }
    }
    spongeAbsorb(split, left == 0 && testCase.emptyPiecesAsNull ? nullptr : next, left);

    std::uint8_t* digestOut = testCase.inPlace ? input.data() + at : output.data() + at;
    if (testCase.firstFinishWithoutOutput) spongeFinish(split, nullptr);
    spongeFinish(split, digestOut);
    if (split.fillCount != kSpongeFinished) return "a finished sponge's fill count is not exactly the finished mark";
    if (std::memcmp(digestOut, reference, digestBytes) != 0) {
        return "the digest over the pieces differs from the one-call digest";
    }
    Bytes expectedInput = inputBefore;
    Bytes expectedOutput = outputBefore;
    std::memcpy((testCase.inPlace ? expectedInput : expectedOutput).data() + at, reference, digestBytes);
    if (input.contents() != expectedInput) return "the message memory changed other than by the digest";
    if (output.contents() != expectedOutput) return "the output buffer changed other than by the digest";

    // Once finished, more data and another finish leave the record as it is.
    const KeccakSponge finished = split;
    spongeAbsorb(split, aligned.data(), aligned.size());
    std::uint8_t again[kMaxDigestBytes];
    spongeFinish(split, again);
    if (std::memcmp(&split, &finished, sizeof split) != 0) {
        return "absorbing or finishing again changed a finished sponge";
    }
    if (std::memcmp(again, reference, digestBytes) != 0) return "a second finish copied out another digest";

    if (testCase.digestBits == 512) return checkOneShot(testCase, reference);
    return nullptr;
}
