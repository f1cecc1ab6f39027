// The dataset a search run reads, from the command line to the host's view.

#include "kernelsweep/reference/host_search_dataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "kernelsweep/plan/search_dataset_choice.h"
#include "kernelsweep/reference/host_caches.h"
#include "refhash/dataset_item.h"

namespace kernelsweep {
namespace {

// Prepends the program name and the --search --reference flags, so each case lists only its own
// options; argv points into args, which lives until parseCommandLine returns.
CommandLine parsed(std::vector<std::string> args) {
    args.insert(args.begin(), {"kernelsweep", "--search", "--reference"});
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    const ParsedCommandLine result = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    // EXPECT rather than ASSERT, because this helper returns a value: a refused command line
    // prints the parser's text, and its options are still returned.
    EXPECT_EQ(result.outcome, ParseOutcome::run) << result.text;
    return result.options;
}

// Each row gives the extra arguments, then the expected Cache epoch, Cache item count and dataset
// item count. With no arguments the defaults are 12345 Cache items and 524278 dataset items, and
// --epoch 0 takes both counts from cachegen for that epoch.
TEST(SearchDatasetChoice, EpochOrGeneratedCacheWithItsDatasetSize) {
    const struct {
        std::vector<std::string> args;
        std::optional<std::uint32_t> epoch;
        std::uint32_t cacheItems;
        std::uint64_t items;
    } cases[] = {
        {{}, std::nullopt, 12345, 524278},
        {{"--cache-items", "7", "--dataset-items", "10"}, std::nullopt, 7, 10},
        {{"--dataset-items", "2"}, std::nullopt, 12345, 2},
        {{"--epoch", "0"}, 0u, cachegen::epochCacheItems(0), cachegen::epochDatasetItems(0)},
    };
    for (const auto& c : cases) {
        const SearchDatasetChoice choice = chooseSearchDataset(parsed(c.args));
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args[0]);
        EXPECT_EQ(choice.cache.epoch, c.epoch);
        EXPECT_EQ(choice.cache.items, c.cacheItems);
        EXPECT_EQ(choice.items, c.items);
        // None of these options asks for a synthetic dataset.
        EXPECT_FALSE(choice.synthetic);
    }
}

// The 2042 derived items are held two to a page, which gives 1021 pages. Progress must rise
// strictly and end at done = total = 2042.
TEST(HostSearchDataset, DerivesWithProgressOrViewsSyntheticPages) {
    std::uint64_t lastDone = 0, lastTotal = 0;
    const HostSearchDataset derived =
        HostSearchDataset::make(SearchDatasetChoice{CacheChoice{std::nullopt, 1000}, 2042, false},
                                [&](std::uint64_t done, std::uint64_t total) {
                                    EXPECT_GT(done, lastDone);
                                    lastDone = done;
                                    lastTotal = total;
                                });
    EXPECT_EQ(lastDone, 2042u);
    EXPECT_EQ(lastTotal, 2042u);
    EXPECT_EQ(derived.view().pages(), 1021u);
    ASSERT_FALSE(derived.view().isSynthetic());
    std::vector<std::uint8_t> cache;
    fillHostCache(CacheChoice{std::nullopt, 1000}, cache);
    std::uint32_t item[16];
    // Recomputes the last item, 2041, from the same 1000-item Cache and compares its 16 words with
    // the held copy starting at word 2041 * 16.
    refhash::deriveItem(cache.data(), 1000, 2041, item);
    EXPECT_EQ(
        std::vector<std::uint32_t>(item, item + 16),
        std::vector<std::uint32_t>(derived.view().heldItems() + 2041 * 16, derived.view().heldItems() + 2042 * 16));

    bool called = false;
    // 2^33 - 2 synthetic items at two per page make 2^32 - 1 pages, the top of a 32-bit count; the
    // progress callback must never be called.
    const HostSearchDataset synthetic =
        HostSearchDataset::make(SearchDatasetChoice{CacheChoice{}, (std::uint64_t{1} << 33) - 2, true},
                                [&](std::uint64_t, std::uint64_t) { called = true; });
    EXPECT_FALSE(called) << "nothing is derived";
    EXPECT_TRUE(synthetic.view().isSynthetic());
    EXPECT_EQ(synthetic.view().pages(), 0xFFFFFFFFu) << "the largest page count, 512 GiB, held nowhere";
}

}  // namespace
}  // namespace kernelsweep
