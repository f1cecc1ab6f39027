/*
 * Draws the shown text with its elapsed seconds on one terminal line. A drawer thread redraws it
 * every half second under the same mutex that show() and clear() take. Without a terminal every
 * call returns at once.
 */
#include "kernelsweep/report/activity_line.h"

namespace kernelsweep {

ActivityLine::ActivityLine(std::FILE* terminal) : terminal_(terminal) {
    if (terminal_ != nullptr) drawer_ = std::thread([this] { loop(); });
}

ActivityLine::~ActivityLine() {
    if (terminal_ == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before clear() so the drawer cannot redraw the line after it is wiped.
    drawer_.join();
    clear();
}

void ActivityLine::show(const std::string& text) {
    if (terminal_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
    since_ = Clock::now();
    shown_ = true;
    redraw();
}

void ActivityLine::clear() {
    if (terminal_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_) {
        // Carriage return, then erase to the line's end.
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
    }
    shown_ = false;
}

void ActivityLine::redraw() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - since_).count();
    std::fprintf(terminal_, "\r%s, %lld s\033[K", text_.c_str(), static_cast<long long>(seconds));
    std::fflush(terminal_);
}

void ActivityLine::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(500));
        if (shown_ && !stopping_) redraw();
    }
}

}  // namespace kernelsweep
