#pragma once
// The Caches on the host, each made once and shared by the host reference and
// the upload to the devices.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// Fills blocks (cache.items * 64 bytes) with the Cache: the generated one
// (kernelcheck's generator) or the epoch's.
void fillHostCache(const CacheChoice& cache, std::vector<std::uint8_t>& blocks);

class HostCaches {
  public:
    // The Cache's bytes, made on the first call for it; safe from several
    // threads, and the bytes stay put for the object's life.
    const std::vector<std::uint8_t>& get(const CacheChoice& cache);

  private:
    using Key = std::pair<std::optional<std::uint32_t>, std::uint32_t>;
    struct Entry {
        std::once_flag made;
        std::vector<std::uint8_t> bytes;
    };
    std::mutex mutex_;
    std::map<Key, std::unique_ptr<Entry>> entries_;
};

}  // namespace kernelsweep
