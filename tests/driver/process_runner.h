#pragma once
// Runs a program as a child process with chosen standard input, environment
// additions and working directory, and collects its output and exit status.

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace testproc {

struct Outcome {
    bool exited = false;  // false: killed by a signal or timed out
    int exitStatus = -1;
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::string> argv;                // argv[0] is the program's path
    std::map<std::string, std::string> env;       // added to the test's environment
    std::vector<std::string> unsetEnv;            // removed from it
    std::string workingDirectory;                 // empty: the test's own
    bool mergeStderr = false;                     // standard error into the standard output pipe
};

// Standard input is /dev/null: the child sees the end of input at once.
Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A child whose standard input is a pipe held open by the test, for checking
// that the child waits for a key and what it has printed by then.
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
    Outcome finish(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    const std::string& outputSoFar() const { return outcome_.out; }

private:
    bool pump(std::chrono::milliseconds timeout);  // false when both pipes are closed
    int pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    bool reaped_ = false;
    Outcome outcome_;
};

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

std::string readFile(const std::string& path);

}  // namespace testproc
