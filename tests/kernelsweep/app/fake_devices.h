#pragma once
// Devices for the session's tests, behind the same calls as the worker
// processes: every slice comes back at once with the host's own items
// (refhash over the Cache it is handed), placed as a kernel with one known
// mistake would place them (the simulated launches of the check's tests).

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/device/sweep_devices.h"
#include "simulated_kernels.h"

namespace kernelsweep::testing {

// How one kernel behaves on the fake devices.
struct FakeKernel {
    FakeKernel() { figures.cacheSpace = CacheSpace::global; }

    Fault fault = Fault::none;
    std::string error;         // not empty: every launch fails with it ("killed by signal 11 (SIGSEGV)")
    SliceFailure failure = SliceFailure::refused;  // and ends so (crashed for a signal)
    bool onlyInSweep = false;  // the mistake shows in the sweep, never in a run repeated alone
    KernelFigures figures;     // what each device says of the built kernel
};

// The rig the session opens: its devices, its kernels, and what it saw.
struct FakeRig {
    std::vector<DeviceInfo> devices;            // their kernels' figures are filled from kernels when opened
    std::map<std::string, FakeKernel> kernels;  // a kernel not named here is right
    double secondsPerItem = 1e-6;               // each launch's kernel time
    SetupReport failure;                        // failure != none: opening fails with it
    // Set once this many slices have come back in run() (0: never), as a SIGINT would.
    std::atomic<bool>* stop = nullptr;
    std::size_t stopAfterSlices = 0;

    std::vector<SliceRequest> slicesRun;    // every slice of run(), device after device
    std::vector<SliceRequest> slicesAlone;  // every slice of runAlone()
    SweepSetup setup;                       // what the session opened the rig with
};

// Opens rig's devices for a session (rig outlives it).
DeviceOpener fakeDevices(FakeRig& rig);

// A device of computeUnits compute units and work-groups up to 1024.
DeviceInfo fakeDevice(unsigned index, unsigned computeUnits = 2);

}  // namespace kernelsweep::testing
