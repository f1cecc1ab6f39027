#pragma once
// Runs a program as a child process with a chosen standard input, environment
// and working directory, and collects its output, its exit status and whether
// it sat waiting for a key.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testproc {

using Environment = std::vector<std::pair<std::string, std::string>>;

enum class Input {
    AtEnd,         // /dev/null: every read meets the end of input at once
    KeyWhenAsked,  // a pipe that stays silent until the child blocks reading it, then one key ('k')
    Closed,        // no file descriptor 0 at all, as a shell's `<&-` starts a program
    Terminal,      // a new pseudo-terminal for all three streams; Enter ('\r') when the child
                   // blocks reading it. Everything the child writes lands in Outcome::out.
};

// A signal sent to the child once its output so far (Outcome::out) satisfies ready.
struct SignalWhen {
    std::function<bool(const std::string& out)> ready;
    int signal = 0;
};

struct Launch {
    std::vector<std::string> argv;      // argv[0] is the program's path
    Environment env;                    // added to the test's environment, in order
    std::vector<std::string> unsetEnv;  // removed from it
    std::string workingDirectory;       // empty: the test's own
    bool mergeStderr = false;           // standard error into the standard output pipe
    Input input = Input::AtEnd;
    char terminalKey = '\r';  // Input::Terminal: the key typed when the child waits
    int terminalSignal = 0;   // Input::Terminal: when not 0, sent to the child instead of the key
    std::string stdoutPath;   // when not empty, standard output goes to this file (say /dev/full), not to out
    unsigned long long addressSpaceLimit = 0;  // when not 0, the child's RLIMIT_AS in bytes
    std::vector<SignalWhen> signals;           // sent one after another, each once its output is ready
};

struct Outcome {
    bool exited = false;  // false: killed by a signal or at the time limit
    int exitStatus = -1;
    int termSignal = 0;
    bool timedOut = false;
    std::string out;
    std::string err;
    // Input::KeyWhenAsked and Input::Terminal: whether the child sat waiting on
    // its standard input before the key was sent, and its output at that moment.
    bool waitedForKey = false;
    std::string outWhenWaiting;
    // Input::Terminal: whether the terminal was in line mode with echo
    // (ICANON and ECHO) once the child had ended.
    bool terminalInLineModeAfter = false;
};

// Runs the child until it ends or the time is up; at the time limit it is killed.
Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Whether the process is blocked in a read of its file descriptor 0. Linux only:
// read from /proc/<pid>/syscall.
bool isBlockedReadingStdin(pid_t pid);

// A short description for assertion messages.
std::string describe(const Outcome& outcome);

class ChildProcess;

// A child whose standard input is a pipe held open by the test, for checking
// that the child waits for a key and what it has printed by then. The launch's
// `input` is not used.
class InteractiveChild {
  public:
    explicit InteractiveChild(const Launch& launch);
    ~InteractiveChild();
    InteractiveChild(const InteractiveChild&) = delete;
    InteractiveChild& operator=(const InteractiveChild&) = delete;

    // Collects output until standard output ends with `suffix` or the time is
    // up; returns whether the suffix appeared.
    bool waitForOutputEnding(const std::string& suffix, std::chrono::milliseconds timeout);
    // True when the child has not ended within the given time.
    bool stillRunningAfter(std::chrono::milliseconds wait);
    void sendKey(char key);
    // Closes the child's input and collects the rest; the child is killed when
    // its output has not ended within `timeout`.
    Outcome finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    const std::string& outputSoFar() const { return outcome_.out; }

  private:
    std::unique_ptr<ChildProcess> child_;
    Outcome outcome_;
};

}  // namespace testproc
