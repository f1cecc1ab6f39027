/*
 * Sets up Oclgrind as a device that only the workers load. prepare takes the ICD library from
 * KERNELSWEEP_OCLGRIND_LIBRARY, or else from the first readable entry of a fixed list. It then
 * makes a private folder under TMPDIR (or /tmp) and writes an .icd file there that names the
 * library. configure points a SweepSetup at that folder through the workers' environment, and
 * takeWorkerErrors drains the file that the workers' output goes to. The folder and its files last
 * as long as the object and are removed by its destructor.
 */
#include "kernelsweep/device/simulated_device.h"

#include "kernelsweep/device/worker_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kernelsweep {
namespace {

// Where Debian and a build from source put the library.
constexpr const char* kLibraryPlaces[] = {
    "/usr/lib/oclgrind/liboclgrind-rt-icd.so",
    "/usr/lib/x86_64-linux-gnu/oclgrind/liboclgrind-rt-icd.so",
    "/usr/local/lib/liboclgrind-rt-icd.so",
    "/usr/local/lib/oclgrind/liboclgrind-rt-icd.so",
};

// These are the three names inside the device's folder, and the destructor removes exactly these
// before rmdir. Because rmdir only removes an empty folder, any new file kept there must be added
// to the destructor as well.
constexpr const char* kIcdFile = "oclgrind.icd";
constexpr const char* kLogFile = "oclgrind.log";
constexpr const char* kWorkerErrorsFile = "workers.err";

bool readable(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

}  // namespace

std::unique_ptr<SimulatedDevice> SimulatedDevice::prepare(std::string& error) {
    std::string library;
    // A library named in the variable wins outright: when it cannot be read, the call fails
    // instead of searching the usual places.
    if (const char* named = std::getenv(kSimulatorLibraryVariable); named != nullptr && *named != '\0') {
        library = named;
        if (!readable(library)) {
            error = std::string("--sanitize needs Oclgrind (the Debian package ") + kSimulatorPackage +
                    "): " + kSimulatorLibraryVariable + " names " + library + ", which cannot be read (" +
                    std::strerror(errno) + ")";
            return nullptr;
        }
    } else {
        for (const char* place : kLibraryPlaces) {
            if (readable(place)) {
                library = place;
                break;
            }
        }
        if (library.empty()) {
            error = std::string("--sanitize needs Oclgrind, which is not installed: install the Debian package ") +
                    kSimulatorPackage + " (apt-get install " + kSimulatorPackage + ")";
            return nullptr;
        }
    }

    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") + "/kernelsweep-sanitize-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the folder's path. On failure the
    // message names only its parent, for example /tmp when TMPDIR is unset.
    if (mkdtemp(pattern.data()) == nullptr) {
        error = "--sanitize: cannot make a folder for the simulator in " + pattern.substr(0, pattern.rfind('/')) +
                ": " + std::strerror(errno);
        return nullptr;
    }
    // The device is made before the .icd file is written, so a failure below returns through its
    // destructor, which removes what was created in the folder.
    std::unique_ptr<SimulatedDevice> device(new SimulatedDevice(library, pattern));
    const std::string icdPath = pattern + "/" + kIcdFile;
    std::FILE* icd = std::fopen(icdPath.c_str(), "w");
    const bool written = icd != nullptr && std::fprintf(icd, "%s\n", library.c_str()) > 0;
    if (icd == nullptr || std::fclose(icd) != 0 || !written) {
        error = "--sanitize: cannot write " + icdPath + ": " + std::strerror(errno);
        return nullptr;
    }
    return device;
}

SimulatedDevice::~SimulatedDevice() {
    std::remove((folder_ + "/" + kIcdFile).c_str());
    std::remove((folder_ + "/" + kLogFile).c_str());
    std::remove((folder_ + "/" + kWorkerErrorsFile).c_str());
    rmdir(folder_.c_str());
}

std::string SimulatedDevice::takeWorkerErrors() const {
    const std::string path = folder_ + "/" + kWorkerErrorsFile;
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        // The text is read 16 KiB at a time. The 1 MiB test comes before each read, so the text
        // can pass the limit by up to one buffer: at most 1 MiB − 1 + 16384 bytes.
        char buffer[1 << 14];
        std::size_t n = 0;
        // The first lines say why; a worker that printed without end is cut at 1 MiB.
        while (text.size() < (1u << 20) && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    // The file is removed even when it was read only in part. A worker started later creates it
    // again, since it opens the file with O_CREAT.
    std::remove(path.c_str());
    return text;
}

void SimulatedDevice::configure(SweepSetup& setup, bool uninitialized) const {
    setup.selection = DeviceSelection{"Oclgrind", "0", "all"};
    // Each worker measures this file before and after a launch and sends back that launch's part
    // of the log with its outcome.
    setup.deviceLogPath = folder_ + "/" + kLogFile;
    // True makes each worker exit after its first slice, so every slice gets a new simulator
    // process.
    setup.workerPerSlice = true;
    setup.workerEnvironment = {
        "OCL_ICD_VENDORS=" + folder_,
        "OCLGRIND_LOG=" + setup.deviceLogPath,
        std::string(kWorkerErrorsVariable) + "=" + folder_ + "/" + kWorkerErrorsFile,
        "OCLGRIND_DATA_RACES=1",
        // Of its uninitialized-value reports only those in memories that
        // correct kernels never get are kept (see keepUninitializedIn).
        std::string("OCLGRIND_UNINITIALIZED=") + (uninitialized ? "1" : "0"),
        "OCLGRIND_LOCAL_MEM_SIZE=" + std::to_string(kSimulatedLocalMemoryBytes),
        "OCLGRIND_MAX_WGSIZE=" + std::to_string(kSimulatedMaxWorkGroupSize),
        "OCLGRIND_MAX_ERRORS=" + std::to_string(kSimulatorMaxReports),
        // The simulator then says why it refused a call (a launch over its
        // local memory, say) on the worker's standard error.
        "OCLGRIND_CHECK_API=1",
        // Settings of the user's that would skip work-groups, stop for a
        // debugger or change the build: removed.
        "OCLGRIND_QUICK",
        "OCLGRIND_INTERACTIVE",
        "OCLGRIND_BUILD_OPTIONS",
        "OCLGRIND_PLUGINS",
    };
}

}  // namespace kernelsweep
