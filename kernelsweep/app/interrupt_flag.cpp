#include "kernelsweep/app/interrupt_flag.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kernelsweep {
namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> quitting{false};
std::atomic<int> interrupts{0};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "counted in a signal handler");

// Made before the handler is installed: the handler itself only calls write()
// and sigaction(), which are safe in a handler.
std::string notice;
std::string quitNotice;

void say(const std::string& text) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    (void)written;  // nothing to be done about a lost notice inside a handler
}

void restoreDefault() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

// The first SIGINT of a sweep that reports after a second one.
void onInterruptThenQuit(int) {
    if (interrupts.fetch_add(1) == 0) {
        interrupted.store(true);
        say(notice);
        return;
    }
    // The second: a third one finds the default action and ends the program.
    restoreDefault();
    quitting.store(true);
    say(quitNotice);
}

void onInterrupt(int) {
    interrupted.store(true);
    say(notice);
}

void install(void (*handler)(int), int flags) {
    // On a terminal the progress line may stand where the notice goes: wipe it first.
    const std::string wipe = isatty(STDERR_FILENO) ? "\r\033[K" : "";
    notice = wipe + "kernelsweep: " + kInterruptNotice + "\n";
    quitNotice = wipe + "kernelsweep: " + kQuitNotice + "\n";
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

const std::atomic<bool>& installInterruptFlag() {
    // The handler is reset after the first delivery: a second SIGINT ends the program.
    install(onInterrupt, SA_RESETHAND);
    return interrupted;
}

InterruptFlags installInterruptFlags() {
    install(onInterruptThenQuit, 0);
    return InterruptFlags{interrupted, quitting};
}

int endBySigint(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    restoreDefault();
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGINT);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(SIGINT);
    return status;
}

}  // namespace kernelsweep
