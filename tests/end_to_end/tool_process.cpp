#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
    int read = -1;
    int write = -1;
};

Pipe makePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::abort();
    }
    return {fds[0], fds[1]};
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

[[noreturn]] void execTool(const std::string& tool, const RunOptions& options, int in, int out,
                           int err) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(options.workDir.c_str()) != 0) {
        std::perror("chdir");
        _exit(127);
    }
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    std::perror("execv");
    _exit(127);
}

// Appends whatever is waiting on `fd` to `text`; closes `fd` at end of stream.
void drain(int& fd, std::string& text) {
    if (fd < 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) closeFd(fd);
        return;  // 0: end of stream; EAGAIN: nothing more for now
    }
}

void recordExit(int status, RunResult& result) {
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
}

}  // namespace

bool isBlockedReadingStdin(int pid) {
    std::ifstream syscallFile("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string firstArgument;
    if (!(syscallFile >> number >> firstArgument)) return false;
    return number == SYS_read && firstArgument == "0x0";
}

RunResult runTool(const std::string& tool, const RunOptions& options) {
    RunResult result;
    Pipe out = makePipe();
    Pipe err = makePipe();
    Pipe in{-1, -1};
    if (options.input == Input::KeyWhenAsked) {
        in = makePipe();
    } else {
        in.read = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    const pid_t pid = fork();
    if (pid == 0) execTool(tool, options, in.read, out.write, err.write);
    closeFd(in.read);
    closeFd(out.write);
    closeFd(err.write);
    fcntl(out.read, F_SETFL, O_NONBLOCK);
    fcntl(err.read, F_SETFL, O_NONBLOCK);

    const auto deadline = Clock::now() + options.timeout;
    int status = 0;
    bool reaped = false;
    while (!reaped) {
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        poll(fds, 2, 20);
        drain(out.read, result.out);
        drain(err.read, result.err);

        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            break;
        }
        if (in.write >= 0 && isBlockedReadingStdin(pid)) {
            // Everything written before the read is in the pipes by now.
            drain(out.read, result.out);
            drain(err.read, result.err);
            result.waitedForKey = true;
            result.outWhenWaiting = result.out;
            const char key = 'k';
            if (write(in.write, &key, 1) != 1) std::perror("write key");
            closeFd(in.write);
        }
        if (Clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            reaped = true;
        }
    }
    // The tool has exited: collect what is left in the pipes, without waiting on
    // a descendant that might still hold them open.
    for (int round = 0; round < 20 && (out.read >= 0 || err.read >= 0); ++round) {
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        poll(fds, 2, 50);
        drain(out.read, result.out);
        drain(err.read, result.err);
    }
    closeFd(out.read);
    closeFd(err.read);
    closeFd(in.write);
    if (!result.timedOut) recordExit(status, result);
    return result;
}

std::string describe(const RunResult& result) {
    std::ostringstream text;
    if (result.timedOut) {
        text << "timed out";
    } else if (result.exited) {
        text << "exit status " << result.exitStatus;
    } else {
        text << "killed by signal " << result.termSignal;
    }
    text << "\n--- standard error ---\n" << result.err;
    text << "--- standard output (first 600 bytes) ---\n" << result.out.substr(0, 600);
    return text.str();
}

}  // namespace e2e
