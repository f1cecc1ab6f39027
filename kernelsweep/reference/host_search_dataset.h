#pragma once
// A search's dataset on the host: derived whole on every core (an epoch's
// gigabyte with progress on the terminal), or the synthetic generator's view,
// which holds nothing.

#include <cstdint>
#include <functional>

#include "kernelsweep/sweep_types.h"
#include "refhash/derived_dataset.h"
#include "refhash/search_dataset.h"

namespace kernelsweep {

class HostSearchDataset {
  public:
    // Derives the chosen dataset (nothing for a synthetic one); progress(done,
    // total items), if given, is called between blocks of items.
    static HostSearchDataset make(const SearchDatasetChoice& choice,
                                  const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});

    const SearchDatasetChoice& choice() const { return choice_; }
    // The view the search reads; valid while this object lives.
    refhash::SearchDataset view() const;

  private:
    SearchDatasetChoice choice_;
    refhash::DerivedDataset derived_;
};

}  // namespace kernelsweep
