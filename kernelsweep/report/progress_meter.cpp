/*
 * Keeps the counts behind the progress line and draws it. Finished slices add to done_, and each
 * device's slice under way keeps its finished launches' items and its current launch in underway_.
 * view adds these up, with an estimate for launches whose pace is known, and progressLine formats
 * the sum. advance, underway and sliceBack redraw at most every 0.1 s and tick every 0.5 s; clear
 * wipes the line so that the next call draws it afresh.
 */
#include "kernelsweep/report/progress_meter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {

namespace {

// "m:ss" for whole seconds.
std::string minutesText(std::uint64_t seconds) {
    // Minutes are not wrapped into hours: 3725 seconds give "62:05".
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::uint64_t wholeSeconds(double seconds) {
    return static_cast<std::uint64_t>(std::max(seconds, 0.0));
}

std::uint64_t secondsUp(double seconds) {
    // Rounds up, so 0.2 s left shows as "0:01"; only a time of zero or below shows "0:00".
    return static_cast<std::uint64_t>(std::ceil(std::max(seconds, 0.0)));
}

double secondsBetween(ProgressMeter::Clock::time_point from, ProgressMeter::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

std::string progressLine(const ProgressView& view) {
    const std::uint64_t total = view.total;
    // Counted plus estimated is capped at the total: 500 counted and 300 estimated of 1000 show
    // 800, 80%. A total of 0 shows 100%.
    const std::uint64_t shown = std::min(view.counted + view.estimated, total);
    const std::uint64_t percent = total == 0 ? 100 : shown * 100 / total;
    std::string text = (view.estimating ? "about " : "") + std::to_string(shown) + " of " + std::to_string(total) +
                       " items" + (view.estimating ? " (estimated)" : "") + ", " + std::to_string(percent) + "%";
    if (view.estimating && shown > 0 && view.seconds > 0) {
        const double rate = static_cast<double>(shown) / view.seconds;
        text += ", " + rateText(shown, view.seconds) + ", " +
                minutesText(secondsUp(static_cast<double>(total - shown) / rate)) + " left";
    } else if (!view.estimating && view.counted > 0 && view.countedSeconds > 0) {
        const std::uint64_t counted = std::min(view.counted, total);
        const double rate = static_cast<double>(counted) / view.countedSeconds;
        // The time since counted last grew is taken off. For example, 100 of 300 items counted at
        // 10 s, now at 15 s, give 10 items/s and 20 s to go from then, so 15 s left; a result
        // below zero shows 0:00.
        const double left = static_cast<double>(total - counted) / rate - (view.seconds - view.countedSeconds);
        text += ", " + rateText(counted, view.countedSeconds) + ", " + minutesText(secondsUp(left)) + " left";
    }
    if (view.launchSeconds > 0) text += ", launch running " + minutesText(wholeSeconds(view.launchSeconds));
    return text + ", " + minutesText(wholeSeconds(view.seconds)) + " so far";
}

std::string progressText(std::uint64_t done, std::uint64_t total, double seconds) {
    ProgressView view;
    view.counted = done;
    view.total = total;
    view.seconds = seconds;
    view.countedSeconds = seconds;
    return progressLine(view);
}

std::string waitingText(unsigned device, const std::string& run, std::uint64_t itemsLeft, bool estimated,
                        std::optional<double> secondsLeft, double runningSeconds) {
    std::string text = "waiting for device " + std::to_string(device) + " to finish " + run + ": " +
                       (estimated ? "about " : "") + std::to_string(itemsLeft) + (itemsLeft == 1 ? " item" : " items") +
                       " left, ";
    if (secondsLeft) return text + "about " + minutesText(secondsUp(*secondsLeft)) + " (estimated)";
    return text + "no pace measured yet to estimate the time (running " + minutesText(wholeSeconds(runningSeconds)) +
           ")";
}

ProgressMeter::ProgressMeter(std::FILE* terminal, std::uint64_t totalItems) : terminal_(terminal), total_(totalItems) {}

ProgressMeter::UnderWay& ProgressMeter::at(std::size_t device) {
    // Grows the list to reach the device's slot. Slots in between start as zero entries, which add
    // nothing to the count and are skipped by view.
    if (device >= underway_.size()) underway_.resize(device + 1);
    return underway_[device];
}

std::uint64_t ProgressMeter::counted() const {
    std::uint64_t items = done_;
    for (const UnderWay& device : underway_)
        items += device.itemsDone;
    return items;
}

std::uint64_t ProgressMeter::estimatedInLaunch(std::size_t device, Clock::time_point now) const {
    if (device >= underway_.size()) return 0;
    const UnderWay& d = underway_[device];
    if (d.launchItems == 0 || d.itemsPerSecond <= 0) return 0;
    const double likely = secondsBetween(d.launchStarted, now) * d.itemsPerSecond;
    // Capped at the launch's items, so a launch that runs longer than its pace predicts never
    // shows more items than it holds.
    return std::min(d.launchItems, static_cast<std::uint64_t>(std::max(likely, 0.0)));
}

double ProgressMeter::launchSeconds(std::size_t device, Clock::time_point now) const {
    if (device >= underway_.size() || underway_[device].launchItems == 0) return 0;
    return secondsBetween(underway_[device].launchStarted, now);
}

ProgressView ProgressMeter::view(Clock::time_point now) const {
    ProgressView view;
    view.counted = counted();
    view.total = total_;
    view.seconds = secondsBetween(began_, now);
    view.countedSeconds = secondsBetween(began_, countedAt_);
    for (std::size_t device = 0; device < underway_.size(); ++device) {
        const UnderWay& d = underway_[device];
        if (d.launchItems == 0) continue;
        if (d.itemsPerSecond > 0) {
            view.estimating = true;
            view.estimated += estimatedInLaunch(device, now);
        } else {
            // Of several launches without a pace, the one running longest is shown.
            view.launchSeconds = std::max(view.launchSeconds, launchSeconds(device, now));
        }
    }
    return view;
}

void ProgressMeter::draw(Clock::time_point now) {
    // The carriage return goes back to the line's start, and the erase-to-end sequence removes
    // whatever a longer earlier line left behind.
    std::fprintf(terminal_, "\r%s\033[K", progressLine(view(now)).c_str());
    std::fflush(terminal_);
    drawn_ = now;
    shown_ = true;
}

void ProgressMeter::redrawSoon(Clock::time_point now) {
    if (terminal_ == nullptr) return;
    // When nothing is shown yet, this draws at once. Otherwise, calls within 0.1 s of the last
    // drawing are dropped, and the next later call draws the totals as they are by then.
    if (shown_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    draw(now);
}

void ProgressMeter::advance(std::uint64_t items) {
    const Clock::time_point now = Clock::now();
    done_ += items;
    // Only items move the rate's base, so advance(0) redraws without making the rate look fresher.
    if (items > 0) countedAt_ = now;
    redrawSoon(now);
}

void ProgressMeter::underway(std::size_t device, const SliceProgress& progress, double itemsPerSecond) {
    const Clock::time_point now = Clock::now();
    UnderWay& d = at(device);
    // The base moves only when a launch finished since the last call. The launch start is reset on
    // every call, as each call announces a new launch.
    if (progress.itemsDone > d.itemsDone) countedAt_ = now;
    d.itemsDone = progress.itemsDone;
    d.launchItems = progress.launchItems;
    d.itemsPerSecond = itemsPerSecond;
    d.launchStarted = now;
    redrawSoon(now);
}

void ProgressMeter::sliceBack(std::size_t device, std::uint64_t items) {
    // The items of its finished launches are among the slice's, counted once.
    if (device < underway_.size()) underway_[device] = UnderWay{};
    advance(items);
}

void ProgressMeter::tick() {
    if (terminal_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (shown_ && now - drawn_ < std::chrono::milliseconds(500)) return;
    draw(now);
}

void ProgressMeter::clear() {
    if (terminal_ == nullptr || !shown_) return;
    // With shown_ false, the next redraw draws at once, whatever the time since the last drawing.
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}

std::FILE* progressTerminal() {
    return isatty(STDERR_FILENO) ? stderr : nullptr;
}

}  // namespace kernelsweep
