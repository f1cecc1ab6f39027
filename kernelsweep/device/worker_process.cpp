#include "kernelsweep/device/worker_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace kernelsweep {
namespace {

// The worker's socket is this descriptor in the worker.
constexpr int kWorkerFd = 3;

// Only async-signal-safe calls between fork and exec: the parent may run other
// threads (the host reference), whose locks the child must not touch.
[[noreturn]] void becomeWorker(const char* program, int childFd, char* const argv[], char* const envp[], pid_t parent) {
    setpgid(0, 0);
    // Outside the terminal's process group a worker would outlive a parent
    // that is killed, and a hung kernel would spin on: it dies with the parent.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (childFd == kWorkerFd) {
        fcntl(childFd, F_SETFD, 0);
    } else if (dup2(childFd, kWorkerFd) < 0) {
        _exit(127);
    }
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    // The parent's standard output carries the report; anything the OpenCL
    // stack prints in the worker goes to standard error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGINT, &defaultAction, nullptr);
    sigaction(SIGPIPE, &defaultAction, nullptr);
    execve(program, argv, envp);
    _exit(127);
}

// The parent's environment with the entries of overrides replacing those of
// the same name; an override without "=" removes the variable.
std::vector<std::string> workerEnvironment(const std::vector<std::string>& overrides) {
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& override : overrides)
            replaced = replaced || nameOf(override) == nameOf(text);
        if (!replaced) entries.push_back(text);
    }
    for (const std::string& override : overrides)
        if (override.find('=') != std::string::npos) entries.push_back(override);
    return entries;
}

}  // namespace

std::string describeEnd(int waitStatus) {
    if (WIFSIGNALED(waitStatus)) {
        const int signal = WTERMSIG(waitStatus);
        const char* abbreviation = sigabbrev_np(signal);
        std::string text = "killed by signal " + std::to_string(signal);
        if (abbreviation) text += std::string(" (SIG") + abbreviation + ")";
        return text;
    }
    if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
    return "ended (wait status " + std::to_string(waitStatus) + ")";
}

std::unique_ptr<WorkerProcess> WorkerProcess::start(const std::string& program,
                                                    const std::vector<std::string>& environment, std::string& error) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        error = std::string("cannot make a socket for a worker: ") + std::strerror(errno);
        return nullptr;
    }
    // Everything the child needs is prepared before the fork.
    std::string fdText = std::to_string(kWorkerFd);
    std::string programCopy = program;
    std::string argument = kWorkerArgument;
    char* argv[] = {programCopy.data(), argument.data(), fdText.data(), nullptr};
    std::vector<std::string> environmentCopy = workerEnvironment(environment);
    std::vector<char*> envp;
    for (std::string& entry : environmentCopy)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a worker: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) becomeWorker(programCopy.c_str(), fds[1], argv, envp.data(), parent);
    close(fds[1]);
    // Also set by the child, but a signal sent before the child gets there
    // must not reach the parent's group.
    setpgid(pid, pid);
    return std::unique_ptr<WorkerProcess>(new WorkerProcess(pid, fds[0]));
}

WorkerProcess::~WorkerProcess() {
    if (!reaped_) kill();
    close(fd_);
}

bool WorkerProcess::send(std::uint32_t type, const std::string& payload) {
    return wire::sendFrame(fd_, type, payload);
}

bool WorkerProcess::receiveAvailable() {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            frames_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::string WorkerProcess::kill() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        while (waitpid(pid_, &waitStatus_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        killed_ = true;
        signalled_ = WIFSIGNALED(waitStatus_);
    }
    return describeEnd(waitStatus_);
}

std::string WorkerProcess::reap() {
    if (reaped_) return describeEnd(waitStatus_);
    // The stream ends just before the process does; give it a moment.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < giveUp) {
        const pid_t done = waitpid(pid_, &waitStatus_, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            signalled_ = WIFSIGNALED(waitStatus_);
            return describeEnd(waitStatus_);
        }
        if (done < 0 && errno != EINTR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return kill();
}

}  // namespace kernelsweep
