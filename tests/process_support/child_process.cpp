#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace testproc {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Where the child's file descriptor 0 comes from.
enum class Stdin { DevNull, Pipe, None, Terminal };

Stdin stdinFor(Input input) {
    switch (input) {
        case Input::AtEnd:
            return Stdin::DevNull;
        case Input::KeyWhenAsked:
            return Stdin::Pipe;
        case Input::Closed:
            return Stdin::None;
        case Input::Terminal:
            return Stdin::Terminal;
    }
    return Stdin::DevNull;
}

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe2 failed: ") + std::strerror(errno));
    return {fds[0], fds[1]};
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The child's argv and environment, built before the fork so that the child
// only has to call async-signal-safe functions.
struct ExecImage {
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;

    explicit ExecImage(const Launch& launch) {
        if (launch.argv.empty()) throw std::invalid_argument("a launch needs the program's path in argv[0]");
        const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        const auto replaced = [&](const std::string& name) {
            if (std::find(launch.unsetEnv.begin(), launch.unsetEnv.end(), name) != launch.unsetEnv.end()) return true;
            return std::any_of(launch.env.begin(), launch.env.end(),
                               [&](const auto& added) { return added.first == name; });
        };
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!replaced(nameOf(*entry))) environment.emplace_back(*entry);
        }
        for (const auto& [name, value] : launch.env) {
            // A later addition of the same name wins.
            environment.erase(std::remove_if(environment.begin(), environment.end(),
                                             [&](const std::string& entry) { return nameOf(entry) == name; }),
                              environment.end());
            environment.push_back(name + "=" + value);
        }
        for (const std::string& arg : launch.argv)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

// In the child, once its streams are in place.
[[noreturn]] void becomeProgram(const Launch& launch, const ExecImage& image) {
    if (!launch.stdoutPath.empty()) {
        const int out = ::open(launch.stdoutPath.c_str(), O_WRONLY);
        if (out < 0 || ::dup2(out, 1) < 0) {
            static const char message[] = "child process: cannot open the file for standard output\n";
            (void)!::write(2, message, sizeof message - 1);
            ::_exit(126);
        }
        ::close(out);
    }
    if (launch.addressSpaceLimit != 0) {
        const struct rlimit limit = {launch.addressSpaceLimit, launch.addressSpaceLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) {
        static const char message[] = "child process: cannot change to the working directory\n";
        (void)!::write(2, message, sizeof message - 1);
        ::_exit(126);
    }
    ::execve(image.argv[0], image.argv.data(), image.envp.data());
    static const char message[] = "child process: execve failed\n";
    (void)!::write(2, message, sizeof message - 1);
    ::_exit(127);
}

void setNonBlocking(int fd) {
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Appends whatever is waiting on `fd` to `text`; closes `fd` once the stream
// has ended (end of file, or EIO on a terminal whose other side is gone).
void drain(int& fd, std::string& text) {
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // nothing more for now
        closeFd(fd);
        return;
    }
}

}  // namespace

// One child process and the test's ends of its streams.
class ChildProcess {
  public:
    ChildProcess(const Launch& launch, Stdin stdinKind) {
        const ExecImage image(launch);
        if (stdinKind == Stdin::Terminal) {
            int master = -1;
            pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
            if (pid_ < 0) throw std::runtime_error(std::string("forkpty failed: ") + std::strerror(errno));
            if (pid_ == 0) becomeProgram(launch, image);
            ::fcntl(master, F_SETFD, FD_CLOEXEC);
            out_ = master;
            in_ = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
            terminal_ = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
            setNonBlocking(out_);
            return;
        }
        Pipe in;
        if (stdinKind == Stdin::Pipe) {
            in = makePipe();
            // A child that ends without reading must not kill the test with SIGPIPE.
            ::signal(SIGPIPE, SIG_IGN);
        } else if (stdinKind == Stdin::DevNull) {
            in.read = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        Pipe out = makePipe();
        Pipe err;
        if (!launch.mergeStderr) err = makePipe();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
        if (pid_ == 0) {
            if (in.read >= 0) {
                ::dup2(in.read, 0);
            } else {
                ::close(0);
            }
            ::dup2(out.write, 1);
            ::dup2(launch.mergeStderr ? out.write : err.write, 2);
            becomeProgram(launch, image);
        }
        closeFd(in.read);
        closeFd(out.write);
        closeFd(err.write);
        in_ = in.write;
        out_ = out.read;
        err_ = err.read;
        setNonBlocking(out_);
        setNonBlocking(err_);
    }

    ~ChildProcess() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        closeFd(in_);
        closeFd(out_);
        closeFd(err_);
        closeFd(terminal_);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool reaped() const { return reaped_; }
    bool streamsOpen() const { return out_ >= 0 || err_ >= 0; }
    bool inputOpen() const { return in_ >= 0; }

    // Waits up to `wait` for output and appends what has arrived.
    void collect(milliseconds wait, Outcome& outcome) {
        if (!streamsOpen()) {
            ::usleep(1000);
            return;
        }
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        ::poll(fds, 2, static_cast<int>(std::max(wait, milliseconds(0)).count()));
        drain(out_, outcome.out);
        drain(err_, outcome.err);
    }

    // Reaps the child if it has ended, and records how.
    bool reapIfEnded(Outcome& outcome) {
        if (reaped_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        record(status, outcome);
        return true;
    }

    void waitForEnd(Outcome& outcome) {
        if (reaped_) return;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        record(status, outcome);
    }

    void killAndReap(Outcome& outcome) {
        if (reaped_) return;
        ::kill(pid_, SIGKILL);
        waitForEnd(outcome);
    }

    // False when the key could not be written, e.g. because the child has just ended.
    bool sendKey(char key) { return in_ >= 0 && ::write(in_, &key, 1) == 1; }

    void closeInput() { closeFd(in_); }

    // The pseudo-terminal's mode, read through the test's side of it.
    bool terminalInLineMode() const {
        struct termios mode;
        if (terminal_ < 0 || ::tcgetattr(terminal_, &mode) != 0) return false;
        return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
    }

    void signal(int signalNumber) { ::kill(pid_, signalNumber); }

    void closeStreams() {
        closeFd(out_);
        closeFd(err_);
    }

  private:
    void record(int status, Outcome& outcome) {
        reaped_ = true;
        outcome.exited = WIFEXITED(status);
        outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    pid_t pid_ = -1;
    bool reaped_ = false;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    int terminal_ = -1;
};

bool isBlockedReadingStdin(pid_t pid) {
    std::ifstream syscallFile("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string firstArgument;
    if (!(syscallFile >> number >> firstArgument)) return false;
    return number == SYS_read && firstArgument == "0x0";
}

Outcome runToEnd(const Launch& launch, milliseconds timeout) {
    Outcome outcome;
    ChildProcess child(launch, stdinFor(launch.input));
    const bool keyWhenAsked = launch.input == Input::KeyWhenAsked || launch.input == Input::Terminal;
    const char key = launch.input == Input::Terminal ? launch.terminalKey : 'k';
    const auto deadline = Clock::now() + timeout;
    std::size_t signalsSent = 0;
    while (!child.reapIfEnded(outcome)) {
        child.collect(milliseconds(20), outcome);
        if (signalsSent < launch.signals.size() && launch.signals[signalsSent].ready(outcome.out))
            child.signal(launch.signals[signalsSent++].signal);
        if (keyWhenAsked && child.inputOpen() && isBlockedReadingStdin(child.pid())) {
            // Everything written before the read is in the streams by now.
            child.collect(milliseconds(0), outcome);
            outcome.waitedForKey = true;
            outcome.outWhenWaiting = outcome.out;
            if (launch.input == Input::Terminal && launch.terminalSignal != 0) {
                child.signal(launch.terminalSignal);
            } else if (!child.sendKey(key)) {
                std::perror("writing the key to the child");
            }
            child.closeInput();
        }
        if (Clock::now() > deadline) {
            outcome.timedOut = true;
            child.killAndReap(outcome);
        }
    }
    // The child has ended: collect what is left in the streams, without waiting
    // on a descendant that might still hold them open.
    for (int round = 0; round < 20 && child.streamsOpen(); ++round)
        child.collect(milliseconds(50), outcome);
    child.closeStreams();
    if (launch.input == Input::Terminal) outcome.terminalInLineModeAfter = child.terminalInLineMode();
    if (outcome.timedOut) outcome.exited = false;
    return outcome;
}

std::string describe(const Outcome& outcome) {
    std::ostringstream text;
    if (outcome.timedOut) {
        text << "timed out";
    } else if (outcome.exited) {
        text << "exit status " << outcome.exitStatus;
    } else {
        text << "killed by signal " << outcome.termSignal;
    }
    text << "\n--- standard error ---\n" << outcome.err;
    text << "--- standard output (first 600 bytes) ---\n" << outcome.out.substr(0, 600);
    return text.str();
}

InteractiveChild::InteractiveChild(const Launch& launch)
    : child_(std::make_unique<ChildProcess>(launch, Stdin::Pipe)) {}

InteractiveChild::~InteractiveChild() = default;

bool InteractiveChild::waitForOutputEnding(const std::string& suffix, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto endsWithSuffix = [&] {
        const std::string& out = outcome_.out;
        return out.size() >= suffix.size() && out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    while (!endsWithSuffix() && child_->streamsOpen() && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        child_->collect(std::max(left, milliseconds(1)), outcome_);
    }
    return endsWithSuffix();
}

bool InteractiveChild::stillRunningAfter(milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        if (child_->reapIfEnded(outcome_)) return false;
        child_->collect(milliseconds(10), outcome_);
    }
    return true;
}

void InteractiveChild::sendKey(char key) {
    if (!child_->sendKey(key)) throw std::runtime_error("cannot write to the child's input");
}

Outcome InteractiveChild::finish(milliseconds timeout) {
    child_->closeInput();
    const auto deadline = Clock::now() + timeout;
    while (child_->streamsOpen() && Clock::now() < deadline)
        child_->collect(milliseconds(50), outcome_);
    if (!child_->reaped()) {
        if (child_->streamsOpen()) {
            outcome_.timedOut = true;
            child_->killAndReap(outcome_);
        } else {
            child_->waitForEnd(outcome_);
        }
    }
    if (outcome_.timedOut) outcome_.exited = false;
    return outcome_;
}

}  // namespace testproc
