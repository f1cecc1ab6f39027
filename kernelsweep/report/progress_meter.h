#pragma once
// Progress on a terminal: items done of all planned, the percentage, items
// per second, the time left and the time so far, on one line of standard error
// redrawn at most ten times a second as launches and slices come back, and
// twice a second while they run. Inside a slice it counts the items of the
// launches that finished; inside a long launch it adds an estimate from the
// kernel's measured pace on that device (and says so), or, before any pace is
// measured, shows how long the launch has run. Nothing at all when standard
// error is not a terminal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// What the line shows at one moment.
struct ProgressView {
    std::uint64_t counted = 0;    // items of the launches that finished
    std::uint64_t estimated = 0;  // items the launches under way have likely done, from their kernels' pace
    bool estimating = false;      // a launch under way is estimated (even at 0 items so far)
    std::uint64_t total = 0;
    double seconds = 0;         // since the meter began
    double countedSeconds = 0;  // when counted last grew: the rate's base while nothing is estimated
    double launchSeconds = 0;   // above 0: a launch without a measured pace has run this long
};

// "12345 of 67890 items, 18%, 1.23 k items/s, 0:52 left, 0:11 so far";
// "about 150000 of 200000 items (estimated), 75%, ..." while launches under
// way are estimated; ", launch running 0:07" before the time so far while a
// launch without a measured pace runs. The rate and the time left appear once
// any item is done; without an estimate they come from the items counted when
// they were counted, so that a long launch does not make them drift.
std::string progressLine(const ProgressView& view);

// progressLine of done items counted just now.
std::string progressText(std::uint64_t done, std::uint64_t total, double seconds);

// What a sweep waits for after it was asked to stop, for one device: "waiting
// for device 0 to finish Init1 range pass 2/2: about 61234 items left, about
// 0:02 (estimated)", or without a measured pace "...: 100000 items left, no
// pace measured yet to estimate the time (running 0:03)".
std::string waitingText(unsigned device, const std::string& run, std::uint64_t itemsLeft, bool estimated,
                        std::optional<double> secondsLeft, double runningSeconds);

class ProgressMeter {
  public:
    using Clock = std::chrono::steady_clock;

    // terminal: where to draw, or null for no progress at all.
    ProgressMeter(std::FILE* terminal, std::uint64_t totalItems);

    // Counts items as done and redraws when the last drawing is 0.1 s old.
    void advance(std::uint64_t items);

    // A device's slice moved on: the items of its launches that finished so
    // far, and the launch that starts now, whose kernel does itemsPerSecond on
    // that device (0: no pace measured yet). Redraws as advance() does.
    void underway(std::size_t device, const SliceProgress& progress, double itemsPerSecond);

    // A device's slice came back with its items: they count as done, and
    // nothing of that device is under way any more.
    void sliceBack(std::size_t device, std::uint64_t items);

    // Items the device's launch under way has likely done by now (0 without a pace).
    std::uint64_t estimatedInLaunch(std::size_t device, Clock::time_point now) const;

    // How long the device's launch under way has run (0 when none is).
    double launchSeconds(std::size_t device, Clock::time_point now) const;

    // The heartbeat while slices run: draws at once when nothing is shown,
    // else redraws (the time so far moves) when the last drawing is 0.5 s old.
    void tick();

    // Wipes the line, so that a report line printed now stands alone; the next advance redraws it.
    void clear();

    // The line as it would be drawn at now.
    ProgressView view(Clock::time_point now) const;

  private:
    struct UnderWay {
        std::uint64_t itemsDone = 0;
        std::uint64_t launchItems = 0;
        double itemsPerSecond = 0;
        Clock::time_point launchStarted{};
    };
    void draw(Clock::time_point now);
    void redrawSoon(Clock::time_point now);
    std::uint64_t counted() const;
    UnderWay& at(std::size_t device);

    std::FILE* terminal_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    std::vector<UnderWay> underway_;
    Clock::time_point began_ = Clock::now();
    Clock::time_point countedAt_ = began_;
    Clock::time_point drawn_{};
    bool shown_ = false;
};

// Standard error when it is a terminal, else null.
std::FILE* progressTerminal();

}  // namespace kernelsweep
