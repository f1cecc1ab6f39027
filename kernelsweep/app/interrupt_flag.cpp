#include "kernelsweep/app/interrupt_flag.h"

#include <signal.h>

namespace kernelsweep {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onInterrupt(int) {
    interrupted.store(true);
}

}  // namespace

const std::atomic<bool>& installInterruptFlag() {
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler is reset after the first delivery: a second SIGINT ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    return interrupted;
}

}  // namespace kernelsweep
