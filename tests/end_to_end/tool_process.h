#pragma once
// The tool run as a separate process, the way a user starts it: in a working
// directory, with arguments and an environment, its two output streams captured.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

enum class Input {
    AtEnd,        // standard input is /dev/null: every read meets end of input
    KeyWhenAsked  // a pipe that stays silent until the tool blocks reading it, then one key
};

struct RunOptions {
    std::string workDir;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;  // added to the test's own
    Input input = Input::AtEnd;
    std::chrono::seconds timeout{300};
};

struct RunResult {
    std::string out;
    std::string err;
    bool exited = false;        // false: killed at the timeout or by a signal
    int exitStatus = -1;
    int termSignal = 0;
    bool timedOut = false;
    // KeyWhenAsked only: whether the tool sat waiting on standard input before the
    // key was sent, and what its standard output held at that moment.
    bool waitedForKey = false;
    std::string outWhenWaiting;
};

RunResult runTool(const std::string& tool, const RunOptions& options);

// Whether the process is blocked in a read of its file descriptor 0. Linux only:
// read from /proc/<pid>/syscall.
bool isBlockedReadingStdin(int pid);

// A short description for assertion messages.
std::string describe(const RunResult& result);

}  // namespace e2e
