/*
 * Picks the Cache and item count a ranged search reads. --epoch wins and gives the epoch's own
 * Cache and dataset sizes; otherwise --cache-items and --dataset-items apply, each falling back to
 * its default when absent.
 */
#include "kernelsweep/plan/search_dataset_choice.h"

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"

namespace kernelsweep {

SearchDatasetChoice chooseSearchDataset(const CommandLine& options) {
    SearchDatasetChoice choice;
    if (options.epoch) {
        choice.cache = CacheChoice{options.epoch, cachegen::epochCacheItems(*options.epoch)};
        choice.items = cachegen::epochDatasetItems(*options.epoch);
        return choice;
    }
    choice.cache = CacheChoice{std::nullopt, options.cacheItems.value_or(cachegen::kGeneratedCacheItems)};
    choice.items = options.searchSetting.datasetItems.value_or(kDefaultSearchDatasetItems);
    return choice;
}

}  // namespace kernelsweep
