#include "kernelcheck/console_wait.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "kernelcheck/report_output.h"

namespace kernelcheck {

namespace {

// The terminal's mode before the wait, for the signal handlers to put back.
struct termios savedMode;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the terminal back as it was, then ends the process the way the signal
// would have without the handler.
extern "C" void restoreAndReraise(int signalNumber) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Reads one key without waiting for Enter and without echoing it: the terminal
// leaves line mode for the read, and gets its mode back afterwards, also when
// a signal ends the process during the wait. Returns false when the terminal's
// mode cannot be read or changed, so that the caller reads as usual.
bool readKeyFromTerminal() {
    if (::tcgetattr(STDIN_FILENO, &savedMode) != 0) return false;
    struct termios keyMode = savedMode;
    keyMode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    keyMode.c_cc[VMIN] = 1;
    keyMode.c_cc[VTIME] = 0;

    struct sigaction restoring = {};
    restoring.sa_handler = restoreAndReraise;
    sigemptyset(&restoring.sa_mask);
    struct sigaction previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        ::sigaction(kEndingSignals[i], &restoring, &previous[i]);
    }

    const bool changed = ::tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0;
    if (changed) {
        (void)std::getchar();
        ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    }
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        ::sigaction(kEndingSignals[i], &previous[i], nullptr);
    }
    return changed;
}

}  // namespace

void waitForKey() {
    flushReport();
    if (::isatty(STDIN_FILENO) && readKeyFromTerminal()) return;
    (void)std::getchar();
}

void waitForKeyAfterPrompt(const char* prompt) {
    const bool reportOnTerminal = ::isatty(STDOUT_FILENO) != 0;
    const bool promptOnStandardError = !reportOnTerminal && ::isatty(STDIN_FILENO) != 0;
    if (promptOnStandardError) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }
    waitForKey();
    if (reportOnTerminal) std::fputc('\n', stdout);
    if (promptOnStandardError) std::fputc('\n', stderr);
}

void exitAfterKey(int status) {
    waitForKey();
    reportWritten();  // the status is failure either way; a lost report is said all the same
    std::exit(status);
}

}  // namespace kernelcheck
