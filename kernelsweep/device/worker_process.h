#pragma once
// A worker as the parent sees it: a child process started from a program
// file, joined to the parent by one stream socket, in a process group of its
// own so that a Ctrl-C at the terminal reaches the parent only (the parent
// decides what happens to the launch in progress).

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/device/wire_format.h"

namespace kernelsweep {

// The argument that makes the program a worker; the next argument is the
// number of the worker's socket descriptor.
constexpr const char* kWorkerArgument = "--kernelsweep-worker";

// How a process ended, for a person: "killed by signal 11 (SIGSEGV)",
// "exited with status 3".
std::string describeEnd(int waitStatus);

class WorkerProcess {
  public:
    // Starts program as a worker, its environment the parent's with the
    // "NAME=value" entries of environment set over it and the variables of
    // "NAME" entries removed. On failure returns null and sets error.
    static std::unique_ptr<WorkerProcess> start(const std::string& program, const std::vector<std::string>& environment,
                                                std::string& error);

    // Kills the worker if it still runs, and reaps it.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    // The parent's end of the socket, for poll().
    int fd() const { return fd_; }

    // Sends one frame, waiting until it is all written; false when the worker
    // is gone.
    bool send(std::uint32_t type, const std::string& payload);

    // Reads what the socket holds without waiting. Returns false at the end of
    // the stream (the worker closed it or died) or on a read error.
    bool receiveAvailable();

    // Takes the next complete frame received.
    bool nextFrame(wire::Frame& frame) { return frames_.next(frame); }

    // Kills the worker (SIGKILL) and reaps it; the description of its end.
    std::string kill();

    // Waits for the worker to end (after the end of its stream), killing it
    // when it has not ended within a second; the description of its end.
    std::string reap();

    // Whether the reaped worker ended by a signal it did not get from kill().
    bool diedOfSignal() const { return reaped_ && !killed_ && signalled_; }

  private:
    WorkerProcess(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
    pid_t pid_;
    int fd_;
    bool reaped_ = false;
    bool killed_ = false;     // ended by kill()
    bool signalled_ = false;  // its wait status says a signal ended it
    int waitStatus_ = 0;
    wire::FrameAssembler frames_;
};

}  // namespace kernelsweep
