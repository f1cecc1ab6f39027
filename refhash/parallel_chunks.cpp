#include "refhash/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace refhash {

void runChunks(std::uint64_t chunks, unsigned threads, const std::function<void(std::uint64_t)>& chunk) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> next{0};
    auto work = [&] {
        for (std::uint64_t n = next.fetch_add(1, std::memory_order_relaxed); n < chunks;
             n = next.fetch_add(1, std::memory_order_relaxed))
            chunk(n);
    };
    if (threads == 1 || chunks <= 1) {
        work();
        return;
    }
    std::vector<std::thread> helpers;
    const std::uint64_t helperCount = std::min<std::uint64_t>(threads, chunks) - 1;
    helpers.reserve(helperCount);
    for (std::uint64_t t = 0; t < helperCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, share the work
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace refhash
