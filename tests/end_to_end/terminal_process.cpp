#include "terminal_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tool_process.h"

namespace e2e {
namespace {

// Appends what the terminal shows; false once the tool's side of it is gone.
bool readScreen(int master, std::string& screen) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            screen.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;  // EIO (or 0) once the slave side is closed
    }
}

}  // namespace

TerminalRun runToolOnTerminal(const std::string& tool, const std::string& workDir,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              const std::string& prompt, std::chrono::seconds timeout) {
    TerminalRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) {
        std::perror("forkpty");
        return run;
    }
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    fcntl(master, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool keySent = false;
    bool open = true;
    int status = 0;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        poll(&fd, 1, 20);
        if (open) open = readScreen(master, run.screen);

        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (!keySent && isBlockedReadingStdin(pid)) {
            if (open) open = readScreen(master, run.screen);
            const bool promptShown = run.screen.find(prompt) != std::string::npos;
            run.promptBeforeWait = promptShown;
            run.waitedWithoutPrompt = !promptShown;
            const char enter = '\r';
            if (write(master, &enter, 1) != 1) std::perror("write key");
            keySent = true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(master);
            return run;
        }
    }
    if (open) readScreen(master, run.screen);
    close(master);
    if (WIFEXITED(status)) {
        run.exited = true;
        run.exitStatus = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace e2e
