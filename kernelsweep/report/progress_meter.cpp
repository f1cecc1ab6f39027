#include "kernelsweep/report/progress_meter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {

namespace {

// "m:ss" for whole seconds.
std::string minutesText(std::uint64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

}  // namespace

std::string progressText(std::uint64_t done, std::uint64_t total, double seconds) {
    const std::uint64_t percent = total == 0 ? 100 : std::min(done, total) * 100 / total;
    std::string text =
        std::to_string(done) + " of " + std::to_string(total) + " items, " + std::to_string(percent) + "%";
    const auto sofar = static_cast<std::uint64_t>(std::max(seconds, 0.0));
    if (done > 0 && seconds > 0) {
        const double rate = static_cast<double>(done) / seconds;
        const auto left =
            static_cast<std::uint64_t>(std::ceil(static_cast<double>(total - std::min(done, total)) / rate));
        text += ", " + rateText(done, seconds) + ", " + minutesText(left) + " left";
    }
    return text + ", " + minutesText(sofar) + " so far";
}

ProgressMeter::ProgressMeter(std::FILE* terminal, std::uint64_t totalItems) : terminal_(terminal), total_(totalItems) {}

void ProgressMeter::draw(Clock::time_point now) {
    const std::chrono::duration<double> elapsed = now - began_;
    std::fprintf(terminal_, "\r%s\033[K", progressText(done_, total_, elapsed.count()).c_str());
    std::fflush(terminal_);
    drawn_ = now;
    shown_ = true;
}

void ProgressMeter::advance(std::uint64_t items) {
    done_ += items;
    if (terminal_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (shown_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    draw(now);
}

void ProgressMeter::tick() {
    if (terminal_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (shown_ && now - drawn_ < std::chrono::milliseconds(500)) return;
    draw(now);
}

void ProgressMeter::clear() {
    if (terminal_ == nullptr || !shown_) return;
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    shown_ = false;
}

std::FILE* progressTerminal() {
    return isatty(STDERR_FILENO) ? stderr : nullptr;
}

}  // namespace kernelsweep
