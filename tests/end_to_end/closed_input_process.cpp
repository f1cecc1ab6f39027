#include "closed_input_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

void readAvailable(int& fd, std::string& text) {
    if (fd < 0) return;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

RunResult runToolWithInputClosed(const std::string& tool, const std::string& workDir,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 std::chrono::seconds timeout) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        std::perror("pipe2");
        std::abort();
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(0);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);

    RunResult result;
    int fds[2] = {out[0], err[0]};
    const auto deadline = Clock::now() + timeout;
    while ((fds[0] >= 0 || fds[1] >= 0) && Clock::now() < deadline) {
        pollfd polled[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(polled, 2, 50) <= 0) continue;
        if (polled[0].revents != 0) readAvailable(fds[0], result.out);
        if (polled[1].revents != 0) readAvailable(fds[1], result.err);
    }
    result.timedOut = fds[0] >= 0 || fds[1] >= 0;
    if (result.timedOut) kill(pid, SIGKILL);
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!result.timedOut && WIFEXITED(status)) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.termSignal = WTERMSIG(status);
    }
    return result;
}

}  // namespace e2e
