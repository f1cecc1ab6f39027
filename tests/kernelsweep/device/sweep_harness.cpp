/*
 * Supplies the Cache choices and slice requests that the device tests run, and makes each Cache's
 * bytes once under a lock, keeping them for the rest of the process. It derives host reference
 * items from those same bytes and drives a DeviceSweep, collecting outcomes and progress messages
 * in the order they arrive. A test usually calls setupFor, then sweep with runOf requests, and
 * then compares an outcome from SweepResult::at with reference through tally. tally sorts each
 * item read back into matching, untouched or differing, and counts the guard items that were
 * written.
 */
#include "sweep_harness.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "refhash/dataset_item.h"

namespace sweeptest {

// No epoch is set, so cacheBytes fills this Cache from the generated generator.
kernelsweep::CacheChoice testCache(std::uint32_t items) {
    kernelsweep::CacheChoice made;
    made.items = items;
    return made;
}

kernelsweep::CacheChoice epochCache(std::uint32_t epoch) {
    kernelsweep::CacheChoice made;
    made.epoch = epoch;
    made.items = cachegen::epochCacheItems(epoch);
    return made;
}

kernelsweep::SliceRequest runOf(const std::string& kernel, const kernelsweep::CacheChoice& cache, std::uint32_t start,
                                std::uint32_t count, std::uint32_t localSize) {
    kernelsweep::SliceRequest run;
    run.kernel = kernel;
    run.cache = cache;
    run.start = start;
    run.count = count;
    run.localSize = localSize;
    return run;
}

const std::vector<std::uint8_t>& cacheBytes(const kernelsweep::CacheChoice& wanted) {
    static std::mutex lock;
    // The key includes whether an epoch is set, so that value_or(0) cannot make a generated Cache
    // share an entry with an epoch 0 Cache of the same size.
    static std::map<std::tuple<bool, std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> made;
    // The lock is held through generation, so concurrent callers wait instead of making the same
    // Cache twice. The returned references stay valid because std::map entries do not move when
    // others are inserted.
    std::lock_guard<std::mutex> hold(lock);
    const auto key = std::make_tuple(wanted.epoch.has_value(), wanted.epoch.value_or(0), wanted.items);
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    // 64 bytes per item, widened first so that large item counts do not overflow 32 bits: for
    // example, 1<<27 items need 8 GiB.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted.items) * 64);
    if (wanted.epoch) {
        cachegen::fillEpochCache(*wanted.epoch, bytes.data());
    } else {
        cachegen::fillGeneratedCache(bytes.data(), wanted.items);
    }
    return made.emplace(key, std::move(bytes)).first->second;
}

std::vector<std::uint32_t> reference(const kernelsweep::CacheChoice& cache, std::uint32_t start, std::uint32_t count) {
    const std::vector<std::uint8_t>& bytes = cacheBytes(cache);
    // Each item is 16 32-bit Words, laid out in order.
    std::vector<std::uint32_t> items(static_cast<std::size_t>(count) * 16);
    for (std::uint32_t i = 0; i < count; ++i) {
        refhash::deriveItem(bytes.data(), cache.items, start + i, items.data() + 16 * static_cast<std::size_t>(i));
    }
    return items;
}

// Linear search that returns the first outcome matching both slot and run; when none came back it
// throws and adds the sweep's message.
const kernelsweep::SliceOutcome& SweepResult::at(std::size_t slot, std::size_t run) const {
    for (const DeviceRun& r : runs) {
        if (r.slot == slot && r.run == run) return r.outcome;
    }
    throw std::runtime_error("no outcome for device slot " + std::to_string(slot) + ", run " + std::to_string(run) +
                             (message.empty() ? "" : " (" + message + ")"));
}

kernelsweep::SweepSetup setupFor(const std::string& source, const std::vector<std::string>& kernels) {
    kernelsweep::SweepSetup setup;
    setup.sourceText = source;
    setup.kernels = kernels;
    return setup;
}

SweepResult sweep(const kernelsweep::SweepSetup& setup, const std::vector<kernelsweep::SliceRequest>& runs) {
    SweepResult result;
    kernelsweep::SetupReport failure;
    auto device = kernelsweep::DeviceSweep::open(setup, failure);
    // When open fails, the result carries only the failure kind, message and build log; devices,
    // runs and progress stay empty and finished stays false.
    if (!device) {
        result.failure = failure.failure;
        result.message = failure.message;
        result.buildLog = failure.buildLog;
        return result;
    }
    result.devices = device->devices();
    // Both callbacks capture result by reference, so outcomes and progress are appended in the
    // order the sweep hands them over, and each outcome is moved in.
    result.finished = device->run(
        runs,
        [](const kernelsweep::CacheChoice& cache) -> const std::vector<std::uint8_t>& { return cacheBytes(cache); },
        [&](std::size_t slot, std::size_t run, kernelsweep::SliceOutcome&& outcome) {
            result.runs.push_back({slot, run, std::move(outcome)});
        },
        nullptr, {},
        [&](std::size_t slot, std::size_t run, const kernelsweep::SliceProgress& progress) {
            result.progress.push_back({slot, run, progress});
        });
    return result;
}

ItemTally tally(const kernelsweep::SliceOutcome& outcome, const std::vector<std::uint32_t>& expected) {
    ItemTally t;
    const std::size_t items = expected.size() / 16;
    // The loop also stops at the end of the read-back words, so reference items past that end fall
    // in no bucket.
    for (std::size_t i = 0; i < items && 16 * i < outcome.words.size(); ++i) {
        bool same = true;
        bool untouched = true;
        for (std::size_t w = 0; w < 16; ++w) {
            same = same && outcome.words[16 * i + w] == expected[16 * i + w];
            // Equality with the reference is tested first, so an item whose reference equals the
            // fill pattern counts as matching, not unwritten.
            untouched = untouched && outcome.words[16 * i + w] == outcome.fillPattern;
        }
        if (same) {
            ++t.matching;
        } else if (untouched) {
            ++t.unwritten;
        } else {
            t.differing.push_back(static_cast<std::uint32_t>(i));
        }
    }
    for (std::size_t i = 0; 16 * i < outcome.guard.size(); ++i) {
        for (std::size_t w = 0; w < 16; ++w) {
            // A guard item counts once, at its first Word that differs from the fill pattern.
            if (outcome.guard[16 * i + w] != outcome.fillPattern) {
                ++t.guardItemsWritten;
                break;
            }
        }
    }
    return t;
}

std::string withOption(const char* options, const std::string& option) {
    // A null or empty list yields the option alone; otherwise they are joined with a colon, so
    // "a=1" plus "b=2" gives "a=1:b=2".
    if (options == nullptr || *options == '\0') return option;
    return std::string(options) + ":" + option;
}

std::vector<std::uint32_t> itemAt(const std::vector<std::uint32_t>& words, std::size_t i) {
    // Gives an empty vector unless all 16 Words of item i are present: with 40 Words, item 2 would
    // need 48, so it comes back empty.
    if (16 * i + 16 > words.size()) return {};
    return std::vector<std::uint32_t>(words.begin() + 16 * i, words.begin() + 16 * i + 16);
}

}  // namespace sweeptest
