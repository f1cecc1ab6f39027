#include "kernelsweep/app/interrupt_flag.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kernelsweep {
namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Made before the handler is installed: the handler itself only calls write().
std::string notice;

void onInterrupt(int) {
    interrupted.store(true);
    const ssize_t written = write(STDERR_FILENO, notice.data(), notice.size());
    (void)written;  // nothing to be done about a lost notice inside a handler
}

}  // namespace

const std::atomic<bool>& installInterruptFlag() {
    // On a terminal the progress line may stand where the notice goes: wipe it first.
    notice = std::string(isatty(STDERR_FILENO) ? "\r\033[K" : "") + "kernelsweep: " + kInterruptNotice + "\n";
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler is reset after the first delivery: a second SIGINT ends the program.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    return interrupted;
}

int endBySigint(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGINT);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGINT);
    return status;
}

}  // namespace kernelsweep
