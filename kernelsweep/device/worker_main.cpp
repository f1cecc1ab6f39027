// The worker's side: a loop over the messages from the parent, all OpenCL work
// of the sweep on one device.

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernelsweep/device/device_choice.h"
#include "kernelsweep/device/device_runner.h"
#include "kernelsweep/device/file_growth.h"
#include "kernelsweep/device/worker_main.h"
#include "kernelsweep/device/worker_messages.h"
#include "kernelsweep/device/worker_process.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {
namespace {

// A worker's own exit statuses; the parent sees them only in a lost run's
// "exited with status N".
constexpr int kWorkerDone = 0;    // the parent closed the link, or the worker told it why it stops
constexpr int kWorkerMisled = 3;  // its command line or a message did not follow the parent's protocol

// The worker's end of the socket, read and written with waits.
class ParentLink {
  public:
    explicit ParentLink(int fd) : fd_(fd) {}

    bool send(MessageType type, const std::string& payload) {
        return wire::sendFrame(fd_, static_cast<std::uint32_t>(type), payload);
    }

    // The next frame; false when the parent has closed the stream.
    bool receive(wire::Frame& frame) {
        char buffer[1 << 16];
        while (!frames_.next(frame)) {
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            frames_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

  private:
    int fd_;
    wire::FrameAssembler frames_;
};

// The Cache address spaces from a helper process, this program started again
// as a worker that only answers them (see DeviceRunner::cacheSpacesOfArgInfoBuild).
// Empty when the helper gives no answer; the parent's limit on this worker's
// setup bounds the wait, and the helper dies with the worker.
std::vector<KernelFigures> cacheSpacesFromHelper(const WorkerHello& hello) {
    std::string error;
    std::unique_ptr<WorkerProcess> helper = WorkerProcess::start("/proc/self/exe", {}, error);
    if (!helper) return {};
    WorkerHello question = hello;
    question.cacheSpacesOnly = true;
    if (!helper->send(static_cast<std::uint32_t>(MessageType::hello), encode(question))) return {};
    for (;;) {
        pollfd wait{helper->fd(), POLLIN, 0};
        if (poll(&wait, 1, -1) < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        const bool open = helper->receiveAvailable();
        wire::Frame frame;
        while (helper->nextFrame(frame)) {
            std::vector<KernelFigures> answer;
            if (frame.type == static_cast<std::uint32_t>(MessageType::devices)) continue;
            if (frame.type != static_cast<std::uint32_t>(MessageType::ready) || !decode(frame.payload, answer))
                return {};
            helper->reap();
            return answer;
        }
        if (!open) return {};
    }
}

// What one launch step of the worker added to the files it reports through:
// the device's log, and its own standard output and error where those go to a
// file (outputFd, -1 when they do not). The simulator says there why it refused
// a call, and a kernel's printf writes there.
class StepWritings {
  public:
    StepWritings(const std::string& logPath, int outputFd) : logPath_(logPath), outputFd_(outputFd) {
        std::fflush(nullptr);
        logStart_ = logPath_.empty() ? 0 : fileSize(logPath_);
        outputStart_ = fileSize(outputFd_);
    }

    std::string deviceLog() const { return logPath_.empty() ? std::string() : addedSince(logPath_, logStart_); }

    std::string output() const {
        if (outputFd_ < 0) return "";
        std::fflush(nullptr);
        return addedSince(outputFd_, outputStart_);
    }

  private:
    std::string logPath_;
    int outputFd_;
    std::uint64_t logStart_ = 0;
    std::uint64_t outputStart_ = 0;
};

int serveParent(ParentLink& link, int outputFd) {
    wire::Frame frame;
    WorkerHello hello;
    if (!link.receive(frame) || frame.type != static_cast<std::uint32_t>(MessageType::hello) ||
        !decode(frame.payload, hello)) {
        return kWorkerMisled;
    }

    SetupReport report;
    cl::Platform platform;
    std::vector<cl::Device> devices;
    std::vector<DeviceInfo> infos;
    if (!chooseSelectedDevices(hello.selection, platform, devices, infos, report)) {
        link.send(MessageType::setupFailed, encode(report));
        return kWorkerDone;
    }
    if (!link.send(MessageType::devices, encode(infos))) return kWorkerDone;
    if (hello.deviceSlot >= devices.size()) {
        report.failure = SetupFailure::noDevice;
        report.message = "the selection names " + std::to_string(devices.size()) + " device(s), not " +
                         std::to_string(hello.deviceSlot + 1);
        link.send(MessageType::setupFailed, encode(report));
        return kWorkerDone;
    }

    if (hello.cacheSpacesOnly) {
        link.send(MessageType::ready,
                  encode(DeviceRunner::cacheSpacesOfArgInfoBuild(devices[hello.deviceSlot], hello)));
        return kWorkerDone;
    }
    std::unique_ptr<DeviceRunner> runner =
        DeviceRunner::prepare(devices[hello.deviceSlot], infos[hello.deviceSlot], hello, report);
    if (!runner) {
        link.send(MessageType::setupFailed, encode(report));
        return kWorkerDone;
    }
    if (runner->wantsCacheSpaces(hello.largestCacheBytes)) runner->takeCacheSpaces(cacheSpacesFromHelper(hello));
    if (!link.send(MessageType::ready, encode(runner->kernelFigures()))) return kWorkerDone;

    bool linked = true;
    const auto beforeStep = [&](const SliceProgress& progress) {
        linked = linked && link.send(MessageType::progress, encode(progress));
    };
    // A Search launch is one step: its progress says only that the worker is alive.
    const auto beforeSearchStep = [&] { beforeStep(SliceProgress{}); };
    while (linked && link.receive(frame)) {
        if (frame.type == static_cast<std::uint32_t>(MessageType::searchLaunch)) {
            SearchLaunchMessage launch;
            if (!decode(frame.payload, launch)) return kWorkerMisled;
            const StepWritings writings(hello.deviceLogPath, outputFd);
            SearchFoundMessage found = runner->runSearch(launch, beforeSearchStep);
            found.deviceLog = writings.deviceLog();
            found.workerOutput = writings.output();
            if (runner->contextInDoubt()) {
                link.send(MessageType::searchFound, encode(found));
                return kWorkerDone;
            }
            linked = linked && link.send(MessageType::searchFound, encode(found));
            continue;
        }
        SliceMessage request;
        if (frame.type != static_cast<std::uint32_t>(MessageType::slice) || !decode(frame.payload, request))
            return kWorkerMisled;
        const StepWritings writings(hello.deviceLogPath, outputFd);
        SliceOutcome outcome = runner->run(request, beforeStep);
        outcome.deviceLog = writings.deviceLog();
        outcome.workerOutput = writings.output();
        if (runner->contextInDoubt() || hello.workerPerSlice) {
            // A fresh worker makes a fresh context for the next slice.
            link.send(MessageType::lastOutcome, encode(outcome));
            return kWorkerDone;
        }
        linked = linked && link.send(MessageType::outcome, encode(outcome));
    }
    return kWorkerDone;
}

// Writes line to standard error with the program's prefix, in one write so
// that the lines of workers running side by side never mix.
void relayLine(const std::string& line) {
    const std::string text = "kernelsweep: worker: " + line + "\n";
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        done += static_cast<std::size_t>(wrote);
    }
}

// What the OpenCL implementation or the C library prints in the worker (a
// compiler's "1 error generated.", "malloc(): invalid next size" before an
// abort) reaches standard error line by line with the program's prefix. A
// relay process of the worker's own reads its standard output and error
// through a pipe, so that the last lines of a worker that crashes come through
// too; the relay ends when the worker has gone (the pipe's end). It holds no
// other descriptor, so that the parent still sees the worker's link close.
void relayOutput() {
    int ends[2];
    if (pipe(ends) != 0) return;
    const pid_t relay = fork();
    if (relay < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (relay == 0) {
        const long limit = sysconf(_SC_OPEN_MAX);
        for (int fd = STDERR_FILENO + 1; fd < (limit > 0 ? limit : 1024); ++fd)
            if (fd != ends[0]) close(fd);
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(got));
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                relayLine(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty()) relayLine(pending);
        _exit(0);
    }
    close(ends[0]);
    dup2(ends[1], STDOUT_FILENO);
    dup2(ends[1], STDERR_FILENO);
    close(ends[1]);
}

}  // namespace

std::optional<int> runWorkerIfAsked(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], kWorkerArgument) != 0) return std::nullopt;
    char* end = nullptr;
    const long fd = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || fd < 0) return kWorkerMisled;
    // The parent decides what an interrupt means; the worker finishes its launch.
    signal(SIGINT, SIG_IGN);
    // A device that says why it stopped on standard error (the simulator, when
    // it cannot create a kernel) gets a file the parent reads instead.
    // Each launch's outcome carries what was written there during the launch,
    // read through a descriptor of the worker's own.
    int outputFd = -1;
    if (const char* errors = std::getenv(kWorkerErrorsVariable); errors != nullptr && *errors != '\0') {
        const int file = open(errors, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (file >= 0) {
            dup2(file, STDERR_FILENO);
            dup2(file, STDOUT_FILENO);
            close(file);
            outputFd = open(errors, O_RDONLY | O_CLOEXEC);
        }
    } else {
        relayOutput();
    }
    ParentLink link(static_cast<int>(fd));
    const int status = serveParent(link, outputFd);
    if (outputFd >= 0) close(outputFd);
    close(static_cast<int>(fd));
    return status;
}

}  // namespace kernelsweep
