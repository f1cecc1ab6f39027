#include "kernelsweep/report/progress_meter.h"

#include <unistd.h>

#include <cmath>

namespace kernelsweep {

std::string progressText(std::uint64_t done, std::uint64_t total, double seconds) {
    std::string text = std::to_string(done) + " of " + std::to_string(total) + " items";
    if (done == 0 || seconds <= 0) return text;
    const double rate = static_cast<double>(done) / seconds;
    const auto left = static_cast<std::uint64_t>(std::ceil(static_cast<double>(total - std::min(done, total)) / rate));
    char tail[96];
    std::snprintf(tail, sizeof tail, ", %.0f items/s, %llu:%02llu left", rate,
                  static_cast<unsigned long long>(left / 60), static_cast<unsigned long long>(left % 60));
    return text + tail;
}

ProgressMeter::ProgressMeter(std::FILE* terminal, std::uint64_t totalItems) : terminal_(terminal), total_(totalItems) {}

void ProgressMeter::advance(std::uint64_t items) {
    done_ += items;
    if (terminal_ == nullptr) return;
    const Clock::time_point now = Clock::now();
    if (shown_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    const std::chrono::duration<double> elapsed = now - began_;
    std::fprintf(terminal_, "\r%s\033[K", progressText(done_, total_, elapsed.count()).c_str());
    std::fflush(terminal_);
    drawn_ = now;
    shown_ = true;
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
