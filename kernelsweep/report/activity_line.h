#pragma once
// Progress while one long step runs without telling how far it is (a kernel
// on the simulator): "simulating Init2 (2 of 2), 14 s" on one line of a
// terminal, its seconds redrawn twice a second by a thread of its own.
// Nothing at all without a terminal.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace kernelsweep {

class ActivityLine {
  public:
    // terminal: where to draw, or null for nothing.
    explicit ActivityLine(std::FILE* terminal);
    ~ActivityLine();
    ActivityLine(const ActivityLine&) = delete;
    ActivityLine& operator=(const ActivityLine&) = delete;

    // Shows text with the seconds since this call after it.
    void show(const std::string& text);

    // Wipes the line until the next show(), so that a report line printed now stands alone.
    void clear();

  private:
    void redraw();  // with mutex_ held
    void loop();

    using Clock = std::chrono::steady_clock;
    std::FILE* terminal_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string text_;
    Clock::time_point since_;
    bool shown_ = false;
    bool stopping_ = false;
    std::thread drawer_;
};

}  // namespace kernelsweep
