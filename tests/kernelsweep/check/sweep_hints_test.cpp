// Hints across the runs of one kernel on one device: a Cache-value fault
// (only real Caches fail) and a Cache-index fault (only larger Caches fail),
// and none for an unstable device or for runs that a hint of their own explains.

#include "kernelsweep/check/sweep_hints.h"

#include <gtest/gtest.h>

#include <vector>

namespace kernelsweep {
namespace {

// The outcome each digest stands for. Every outcome except error is checked over 1024 items, so
// "wrong in part" and "wrong throughout" differ only in how many of those items match.
enum class Result { pass, allWrong, someWrong, halfUnwritten, error };

// A run with an epoch uses the real Cache of that epoch; a run with nullopt is one the cases call
// generated. hasRunHint marks a run that already carries a hint of its own.
RunDigest digest(unsigned device, const char* kernel, std::optional<std::uint32_t> epoch, std::uint32_t items,
                 Result result, bool hasRunHint = false) {
    RunDigest run;
    run.device = device;
    run.kernel = kernel;
    run.cache = CacheChoice{epoch, items};
    // An error run checks nothing, so it has no wrong items to blame on a Cache.
    run.failedToRun = result == Result::error;
    run.checked = result == Result::error ? 0 : 1024;
    // someWrong leaves 4 of 1024 items wrong, which the cases treat as an unstable device.
    // allWrong and halfUnwritten both match nothing, but halfUnwritten also leaves 512 items
    // unwritten, like a run that stopped.
    run.matching = result == Result::pass ? 1024 : result == Result::someWrong ? 1020 : 0;
    run.unwritten = result == Result::halfUnwritten ? 512 : 0;
    run.hasRunHint = hasRunHint;
    return run;
}

// The battery's four runs of one kernel on one device.
std::vector<RunDigest> battery(Result small, Result across, Result epoch0, Result large, const char* kernel = "K",
                               unsigned device = 0) {
    // The hint indexes in the cases refer to these positions. Index 0 is the small Cache and 1 is
    // the across run, both generated with 12345 items. Index 2 is epoch 0 with 262139 items. Index
    // 3 is the large generated Cache with 1048583 items.
    return {digest(device, kernel, std::nullopt, 12345, small), digest(device, kernel, std::nullopt, 12345, across),
            digest(device, kernel, 0u, 262139, epoch0), digest(device, kernel, std::nullopt, 1048583, large)};
}

// hints holds the expected pairs of run index and hint kind, in the order findSweepHints yields
// them.
struct Case {
    const char* name;
    std::vector<RunDigest> runs;
    std::vector<std::pair<std::size_t, HintKind>> hints;
};

class SweepHints : public ::testing::TestWithParam<Case> {};

TEST_P(SweepHints, FollowTheRunsOfOneKernelOnOneDevice) {
    std::vector<std::pair<std::size_t, HintKind>> found;
    // Only each hint's kind is compared; its text is checked just for being a single line.
    for (const auto& [run, hint] : findSweepHints(GetParam().runs)) {
        found.emplace_back(run, hint.kind);
        EXPECT_EQ(hint.text.find('\n'), std::string::npos);
    }
    // Comparing whole vectors checks the order too, and that no extra hint appears.
    EXPECT_EQ(found, GetParam().hints);
}

// The runs of b come after those of a, so their indexes shift by a's size. With one leading
// 97-item run, that run is index 0 and the battery's runs become 1 to 4.
std::vector<RunDigest> joined(std::vector<RunDigest> a, const std::vector<RunDigest>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Tests are named by index because the case names contain spaces and punctuation, which gtest does
// not accept in parameter names. In the mixed case, A on device 0 is runs 0 to 3, B is 4 to 7 and
// device 1 is 8 to 11, so the expected hint at index 2 comes from A on device 0 alone.
INSTANTIATE_TEST_SUITE_P(
    Runs, SweepHints,
    ::testing::Values(
        Case{"correct kernel", battery(Result::pass, Result::pass, Result::pass, Result::pass), {}},
        Case{"sign-extended halves",
             battery(Result::pass, Result::pass, Result::allWrong, Result::pass),
             {{2, HintKind::signExtendedCache}}},
        Case{"index kept in 16 bits: epoch 0 and the large Cache fail",
             battery(Result::pass, Result::pass, Result::allWrong, Result::allWrong),
             {{3, HintKind::narrowCacheIndex}}},
        Case{"a modulo right only for larger counts: the small Cache alone fails",
             joined({digest(0, "K", std::nullopt, 97, Result::allWrong)},
                    battery(Result::pass, Result::pass, Result::pass, Result::pass)),
             {{0, HintKind::smallCacheModulo}}},
        Case{"the small Cache and a real one fail: no modulo hint",
             joined({digest(0, "K", std::nullopt, 97, Result::allWrong)},
                    battery(Result::pass, Result::pass, Result::someWrong, Result::pass)),
             {}},
        Case{"the small Cache fails in part only: no modulo hint",
             joined({digest(0, "K", std::nullopt, 97, Result::someWrong)},
                    battery(Result::pass, Result::pass, Result::pass, Result::pass)),
             {}},
        Case{"an unstable device spoils a few items only",
             battery(Result::pass, Result::pass, Result::someWrong, Result::pass),
             {}},
        Case{"a crash is no Cache fault", battery(Result::pass, Result::pass, Result::error, Result::pass), {}},
        Case{"a run that stopped halfway is no Cache fault",
             battery(Result::pass, Result::pass, Result::halfUnwritten, Result::pass),
             {}},
        Case{"a run with a hint of its own",
             {digest(0, "K", std::nullopt, 12345, Result::pass), digest(0, "K", 0u, 262139, Result::allWrong, true)},
             {}},
        Case{"generated runs failing too: no Cache-value hint",
             battery(Result::pass, Result::someWrong, Result::allWrong, Result::pass),
             {}},
        Case{"no generated run to compare with", {digest(0, "K", 0u, 262139, Result::allWrong)}, {}},
        // Another kernel's or another device's passing runs say nothing about this one.
        Case{"other kernels and devices are apart",
             joined(battery(Result::pass, Result::pass, Result::allWrong, Result::pass, "A", 0),
                    joined(battery(Result::allWrong, Result::allWrong, Result::allWrong, Result::allWrong, "B", 0),
                           battery(Result::pass, Result::pass, Result::pass, Result::pass, "A", 1))),
             {{2, HintKind::signExtendedCache}}},
        Case{"another device's slightly wrong run does not hide this device's hint",
             joined(battery(Result::pass, Result::pass, Result::allWrong, Result::pass, "A", 0),
                    battery(Result::someWrong, Result::pass, Result::pass, Result::pass, "A", 1)),
             {{2, HintKind::signExtendedCache}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace kernelsweep
