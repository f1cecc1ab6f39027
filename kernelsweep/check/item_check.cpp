/*
 * Compares read-back items word for word with the host's items. It counts matches, unwritten items
 * and changed guard items into an ItemTally, and passes each mismatch to a FailureShape when one
 * is given.
 */
#include "kernelsweep/check/item_check.h"

#include <cstring>

#include "kernelsweep/check/failure_shape.h"

namespace kernelsweep {

bool isUnwritten(const std::uint32_t* item, std::uint32_t fillPattern) {
    for (std::size_t w = 0; w < kItemWords; ++w)
        if (item[w] != fillPattern) return false;
    return true;
}

void tallyItems(const std::uint32_t* expected, const std::uint32_t* got, std::uint32_t start, std::uint32_t count,
                std::uint32_t fillPattern, ItemTally& tally, FailureShape* shape) {
    // The whole span is counted as checked before any mismatch is added, as FailureShape expects.
    if (shape != nullptr) shape->addChecked(start, count);
    const std::size_t itemBytes = kItemWords * sizeof(std::uint32_t);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t* want = expected + std::size_t{i} * kItemWords;
        const std::uint32_t* have = got + std::size_t{i} * kItemWords;
        ++tally.checked;
        if (std::memcmp(want, have, itemBytes) == 0) {
            ++tally.matching;
            continue;
        }
        const bool unwritten = isUnwritten(have, fillPattern);
        if (unwritten) ++tally.unwritten;
        // Finding the first differing word is skipped once the list is full and no shape wants the
        // mismatch.
        if (tally.firstMismatches.size() < kListedMismatches || shape != nullptr) {
            unsigned word = 0;
            // Ends within kItemWords words, since memcmp found that the items differ.
            while (want[word] == have[word])
                ++word;
            const Mismatch mismatch{start + i, word, want[word], have[word], unwritten};
            if (tally.firstMismatches.size() < kListedMismatches) tally.firstMismatches.push_back(mismatch);
            if (shape != nullptr) shape->addMismatch(mismatch);
        }
    }
}

void tallyGuard(const std::vector<std::uint32_t>& guard, std::uint32_t fillPattern, ItemTally& tally) {
    // Trailing words short of a whole item are not read.
    for (std::size_t i = 0; i + kItemWords <= guard.size(); i += kItemWords)
        if (!isUnwritten(guard.data() + i, fillPattern)) ++tally.guardItemsWritten;
}

}  // namespace kernelsweep
