#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testproc {

namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    return {fds[0], fds[1]};
}

// Forks and execs; the child's stdin comes from stdinFd. Returns the pid.
int spawn(const Launch& launch, int stdinFd, int stdoutFd, int stderrFd) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(stdinFd, 0);
        ::dup2(stdoutFd, 1);
        ::dup2(launch.mergeStderr ? stdoutFd : stderrFd, 2);
        if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) ::_exit(126);
        for (const std::string& name : launch.unsetEnv) ::unsetenv(name.c_str());
        for (const auto& [name, value] : launch.env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& arg : launch.argv) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

InteractiveChild::InteractiveChild(const Launch& launch) {
    const Pipe in = makePipe();
    const Pipe out = makePipe();
    const Pipe err = makePipe();
    pid_ = spawn(launch, in.read, out.write, err.write);
    ::close(in.read);
    ::close(out.write);
    ::close(err.write);
    stdinFd_ = in.write;
    stdoutFd_ = out.read;
    stderrFd_ = err.read;
    // A child that ends without reading must not kill the test with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
}

InteractiveChild::~InteractiveChild() {
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {stdinFd_, stdoutFd_, stderrFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

bool InteractiveChild::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{stdoutFd_, POLLIN, 0}, {stderrFd_, POLLIN, 0}};
    int open = 0;
    for (pollfd& p : fds) {
        if (p.fd >= 0) ++open;
    }
    if (open == 0) return false;
    const int ready = ::poll(fds, 2, static_cast<int>(timeout.count()));
    if (ready <= 0) return true;
    std::string* sinks[2] = {&outcome_.out, &outcome_.err};
    int* owners[2] = {&stdoutFd_, &stderrFd_};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buffer[65536];
        const ssize_t count = ::read(fds[i].fd, buffer, sizeof buffer);
        if (count > 0) {
            sinks[i]->append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            ::close(*owners[i]);
            *owners[i] = -1;
        }
    }
    return true;
}

bool InteractiveChild::waitForOutputEnding(const std::string& suffix, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const auto endsWithSuffix = [&] {
        const std::string& out = outcome_.out;
        return out.size() >= suffix.size() && out.compare(out.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    while (!endsWithSuffix() && Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (!pump(std::max(left, std::chrono::milliseconds(1)))) break;
    }
    return endsWithSuffix();
}

bool InteractiveChild::stillRunningAfter(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            outcome_.exited = WIFEXITED(status);
            outcome_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        pump(std::chrono::milliseconds(10));
    }
    return true;
}

void InteractiveChild::sendKey(char key) {
    if (::write(stdinFd_, &key, 1) != 1) throw std::runtime_error("cannot write to the child's input");
}

Outcome InteractiveChild::finish(std::chrono::milliseconds timeout) {
    if (stdinFd_ >= 0) {
        ::close(stdinFd_);
        stdinFd_ = -1;
    }
    const auto deadline = Clock::now() + timeout;
    while ((stdoutFd_ >= 0 || stderrFd_ >= 0) && Clock::now() < deadline) pump(std::chrono::milliseconds(50));
    if (!reaped_) {
        if (stdoutFd_ >= 0 || stderrFd_ >= 0) ::kill(pid_, SIGKILL);  // timed out
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        outcome_.exited = WIFEXITED(status) && Clock::now() < deadline;
        outcome_.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome_;
}

Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout) {
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const Pipe out = makePipe();
    const Pipe err = makePipe();
    const int pid = spawn(launch, devNull, out.write, err.write);
    ::close(devNull);
    ::close(out.write);
    ::close(err.write);
    Outcome outcome;
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int fds[2] = {out.read, err.read};
    const auto deadline = Clock::now() + timeout;
    while ((fds[0] >= 0 || fds[1] >= 0) && Clock::now() < deadline) {
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (::poll(polled, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0 || (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[65536];
            const ssize_t count = ::read(fds[i], buffer, sizeof buffer);
            if (count > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                ::close(fds[i]);
                fds[i] = -1;
            }
        }
    }
    const bool timedOut = fds[0] >= 0 || fds[1] >= 0;
    if (timedOut) ::kill(pid, SIGKILL);
    for (int fd : fds) {
        if (fd >= 0) ::close(fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exited = !timedOut && WIFEXITED(status);
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kernelcheck-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace testproc
