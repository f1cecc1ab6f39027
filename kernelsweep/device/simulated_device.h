#pragma once
// Oclgrind's simulated device for --sanitize, reached only by the workers:
// the system's loader does not list Oclgrind, so each worker gets an
// environment whose loader sees Oclgrind's library alone (through a folder of
// its own named by OCL_ICD_VENDORS) and whose simulator checks memory
// accesses and data races and writes its reports to a log file. Oclgrind
// carries its own LLVM, so it is never loaded into a process that loads
// another OpenCL implementation (the parent loads none).

#include <memory>
#include <string>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The Debian package that carries Oclgrind.
constexpr const char* kSimulatorPackage = "oclgrind";

// The environment variable that names Oclgrind's ICD library when it is not in
// one of the usual places.
constexpr const char* kSimulatorLibraryVariable = "KERNELSWEEP_OCLGRIND_LIBRARY";

// The simulator's local memory per work-group and largest work-group: an AMD
// GPU's limits, so that a kernel that would not fit one fails here too.
constexpr unsigned kSimulatedLocalMemoryBytes = 65536;
constexpr unsigned kSimulatedMaxWorkGroupSize = 1024;

// The simulator's reports per run before it stops reporting; one fault makes
// one report per work-item and Word, so a few thousand are common.
constexpr unsigned kSimulatorMaxReports = 10000;

class SimulatedDevice {
  public:
    // Finds Oclgrind's ICD library and makes the folder for the loader and the
    // log. On failure returns null with one line in error (naming the package
    // when Oclgrind is missing).
    static std::unique_ptr<SimulatedDevice> prepare(std::string& error);

    // Removes the folder.
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    // Points setup at the simulated device: its selection, the workers'
    // environment, the log, one worker per slice (each run starts with a
    // fresh simulator: its report limit and log start again). uninitialized
    // turns on the simulator's uninitialized-value checks (about 3 times
    // slower).
    void configure(SweepSetup& setup, bool uninitialized = false) const;

    // What the workers wrote on their standard output and error since the
    // last call (the simulator's fatal error when it cannot create a kernel
    // goes there, not to its log); the file starts again empty.
    std::string takeWorkerErrors() const;

    // The ICD library found.
    const std::string& library() const { return library_; }

  private:
    SimulatedDevice(std::string library, std::string folder)
        : library_(std::move(library)), folder_(std::move(folder)) {}
    std::string library_;
    std::string folder_;
};

}  // namespace kernelsweep
