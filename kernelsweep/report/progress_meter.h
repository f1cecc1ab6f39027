#pragma once
// Progress on a terminal: items done of all planned, the percentage, items
// per second, the time left and the time so far, on one line of standard error
// redrawn at most ten times a second as slices come back, and twice a second
// while they run, so that it moves inside a long slice too. Nothing at all
// when standard error is not a terminal.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kernelsweep {

// "12345 of 67890 items, 18%, 1.23 k items/s, 0:52 left, 0:11 so far" (the
// rate and the time left once any item is done).
std::string progressText(std::uint64_t done, std::uint64_t total, double seconds);

class ProgressMeter {
  public:
    // terminal: where to draw, or null for no progress at all.
    ProgressMeter(std::FILE* terminal, std::uint64_t totalItems);

    // Counts items as done and redraws when the last drawing is 0.1 s old.
    void advance(std::uint64_t items);

    // The heartbeat while slices run: draws at once when nothing is shown,
    // else redraws (the time so far moves) when the last drawing is 0.5 s old.
    void tick();

    // Wipes the line, so that a report line printed now stands alone; the next advance redraws it.
    void clear();

  private:
    using Clock = std::chrono::steady_clock;
    void draw(Clock::time_point now);

    std::FILE* terminal_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    Clock::time_point began_ = Clock::now();
    Clock::time_point drawn_{};
    bool shown_ = false;
};

// Standard error when it is a terminal, else null.
std::FILE* progressTerminal();

}  // namespace kernelsweep
