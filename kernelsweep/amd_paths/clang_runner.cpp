/*
 * Runs the compiler as a child process whose standard input, output and error are three temporary
 * files, and gathers its exit status and captured text into a ToolRun. ScratchFile makes each file
 * with mkstemp and removes it when it goes out of scope. Clang15 takes its path from
 * $KERNELSWEEP_CLANG, or else from KERNELSWEEP_CLANG_PATH. run learns whether execv failed through
 * a close-on-exec pipe: a successful exec closes the pipe's write end, while a failed exec writes
 * errno into it.
 */
#include "kernelsweep/amd_paths/clang_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kernelsweep::amd_paths {
namespace {

// A temporary file removed when it goes.
class ScratchFile {
  public:
    // mkstemp replaces the trailing X's in the buffer in place, which is why path_.data() is
    // passed. An empty TMPDIR counts as unset. If mkstemp fails, fd_ stays -1 and ok() is false.
    ScratchFile() {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder && *folder ? folder : "/tmp") + "/kernelsweep-amd-XXXXXX";
        fd_ = ::mkstemp(path_.data());
    }
    // Only a file that was created is closed and unlinked.
    ~ScratchFile() {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Opens the file again by name, so it reads from the start whatever the child wrote through
    // the shared descriptor.
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Loops because write may take fewer bytes than asked, and retries on EINTR. The rewind is
    // needed because the child inherits this descriptor as stdin and shares its offset; without
    // it, the child would read from the end and see no input.
    bool write(const std::string& text) const {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return ::lseek(fd_, 0, SEEK_SET) == 0;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace

Clang15::Clang15() {
    const char* chosen = std::getenv("KERNELSWEEP_CLANG");
    path_ = chosen && *chosen ? chosen : KERNELSWEEP_CLANG_PATH;
}

ToolRun Clang15::run(const std::vector<std::string>& args, const std::string& input) const {
    ToolRun result;
    ScratchFile in, out, err;
    if (!in.ok() || !out.ok() || !err.ok() || !in.write(input)) {
        result.err = std::string("cannot make a temporary file: ") + std::strerror(errno);
        return result;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path_.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        result.err = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t child = ::fork();
    // In the child, the scratch descriptors become fds 0, 1 and 2. Code after execv runs only when
    // exec failed, and _exit(127) avoids flushing stdio buffers copied from the parent.
    if (child == 0) {
        ::dup2(in.fd(), 0);
        ::dup2(out.fd(), 1);
        ::dup2(err.fd(), 2);
        ::execv(argv[0], argv.data());
        const int failed = errno;
        (void)!::write(ready[1], &failed, sizeof failed);
        ::_exit(127);
    }
    ::close(ready[1]);
    if (child < 0) {
        ::close(ready[0]);
        result.err = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    int execError = 0;
    // A full int read means the child reported an exec error. End of file (0 bytes) means exec
    // succeeded and the write end closed.
    const bool execFailed = ::read(ready[0], &execError, sizeof execError) == static_cast<ssize_t>(sizeof execError);
    ::close(ready[0]);
    int status = 0;
    // The child is reaped even when exec failed.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (execFailed) {
        result.err = "cannot run " + path_ + ": " + std::strerror(execError);
        return result;
    }
    result.started = true;
    // A child killed by signal N is reported as 128+N, so SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = out.read();
    result.err = err.read();
    return result;
}

}  // namespace kernelsweep::amd_paths
