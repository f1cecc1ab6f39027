// kernelsweep as a process on the roads of its device side: a kernel that
// kills its worker or never returns (on the stand-in platform), and every
// OpenCL call of a worker failed in turn (on the fake layer). Whatever goes
// wrong, no run is ever printed as passing.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "kernel_sources.h"
#include "temp_dir.h"
#include "test_equipment/fake_opencl/fake_opencl.h"
#include "test_equipment/fake_opencl/script_file.h"
#include "text_lines.h"

namespace {

using testproc::Outcome;

// Starts program with args in dir under env and waits for it, giving up after 120 seconds. argv[0]
// is the program path itself, so the program sees that path as its own name.
Outcome runProgram(const std::string& program, const std::vector<std::string>& args, const testproc::Environment& env,
                   const testproc::TempDir& dir) {
    testproc::Launch launch;
    launch.argv = {program};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = env;
    launch.workingDirectory = dir.path();
    return testproc::runToEnd(launch, std::chrono::seconds(120));
}

using testproc::contains;
using testproc::linesStarting;

// One sweep runs Crash, Hang and Init1 twice (--repeat 2). That gives two runs per kernel: the two
// Crash runs and the two Hang runs must fail, and both Init1 runs must pass.
TEST(WorkerRoads, CrashAndHangFailTheirRunsAndFreshWorkersCarryOn) {
    testproc::TempDir dir;
    dir.write("hostile.cl", sweeptest::sampleKernels() + sweeptest::renamedKernel("crashes_worker", "Crash") +
                                sweeptest::renamedKernel("never_returns", "Hang"));
    // Under AddressSanitizer the kernel's fault would end the worker through
    // the sanitizer's report (status 1); the test wants the signal itself.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // handle_segv=0 is appended to any options already set. When none are set, the value begins
    // with ':', which still carries only handle_segv=0.
    const testproc::Environment standIn = {
        {"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
        {"OCL_ICD_PLATFORM_SORT", "none"},
        {"ASAN_OPTIONS", std::string(sanitizerOptions ? sanitizerOptions : "") + ":handle_segv=0"}};
    // --timeout 2 ends each Hang run after 2 seconds. Its two runs therefore add at least 4
    // seconds, well inside runProgram's 120.
    const Outcome outcome = runProgram(KERNELSWEEP,
                                       {"-s", "hostile.cl", "-k", "Crash", "-k", "Hang", "-k", "Init1", "--count", "64",
                                        "--repeat", "2", "--timeout", "2", "--json", "sweep.json"},
                                       standIn, dir);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    // Status 1 means runs failed. Status 2 is kept for refusals before any run, as CallFailure's
    // exitStatus shows.
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;

    const std::vector<std::string> crashed = linesStarting(outcome.out, "FAIL Crash ");
    const std::vector<std::string> hung = linesStarting(outcome.out, "FAIL Hang ");
    ASSERT_EQ(crashed.size(), 2u) << outcome.out;
    ASSERT_EQ(hung.size(), 2u) << outcome.out;
    for (const std::string& line : crashed)
        EXPECT_TRUE(contains(line, "killed by signal 11 (SIGSEGV)")) << line;
    for (const std::string& line : hung)
        EXPECT_TRUE(contains(line, "time limit of 2 s exceeded")) << line;
    // The runs after each lost worker, on both passes, ran on a fresh one.
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 2u) << outcome.out;
    // The "PASS" prefix also catches a closing "PASS: ..." summary line. A count of exactly two
    // means only the two Init1 runs passed and the sweep was not summed up as passing.
    EXPECT_EQ(linesStarting(outcome.out, "PASS").size(), 2u) << outcome.out;

    // The JSON report must tell the same story as the text: the overall verdict, and for each run
    // its verdict, the items checked and the error text.
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("sweep.json")));
    EXPECT_EQ(json.at("verdict"), "fail");
    unsigned lost = 0;
    for (const nlohmann::json& run : json.at("runs")) {
        const std::string kernel = run.at("kernel");
        if (kernel == "Init1") {
            EXPECT_EQ(run.at("verdict"), "pass");
            EXPECT_TRUE(run.at("error").is_null());
            continue;
        }
        // Every run that is not Init1 belongs to a lost worker. Two kernels times two passes gives
        // the 4 checked below.
        ++lost;
        EXPECT_EQ(run.at("verdict"), "fail");
        // A lost worker returns no items, so nothing of its run was compared.
        EXPECT_EQ(run.at("checked"), 0);
        EXPECT_EQ(run.at("error"), kernel == "Crash" ? "killed by signal 11 (SIGSEGV)" : "time limit of 2 s exceeded");
    }
    EXPECT_EQ(lost, 4u);
}

// One scripted failure: the call to function that the fake layer makes return status, which is
// passed on as occurrence in the script's failures. It also holds the exit status and the text the
// program must show for it.
struct CallFailure {
    const char* function;
    unsigned occurrence;
    cl_int status;
    int exitStatus;        // 2: refused before any run; 1: the run fails
    const char* reported;  // on standard error (status 2) or in the run's line (status 1)
};

// The entries up to clGetKernelWorkGroupInfo end the sweep with status 2 before any run. From
// clCreateBuffer on, the single Init1 run fails with status 1. The two clCreateBuffer entries
// differ in occurrence, and the second expects the message to name the result buffer.
const CallFailure kCallFailures[] = {
    {"clGetPlatformIDs", 0, CL_OUT_OF_HOST_MEMORY, 2, "kernelsweep: clGetPlatformIDs failed: CL_OUT_OF_HOST_MEMORY"},
    {"clGetDeviceIDs", 0, CL_OUT_OF_RESOURCES, 2, "kernelsweep: clGetDeviceIDs failed on platform"},
    {"clGetDeviceInfo", 0, CL_INVALID_DEVICE, 2, "kernelsweep: clGetDeviceInfo (CL_DEVICE_NAME) failed"},
    {"clCreateContext", 1, CL_OUT_OF_HOST_MEMORY, 2, "kernelsweep: CL_OUT_OF_HOST_MEMORY (-6) from clCreateContext"},
    {"clCreateCommandQueue", 1, CL_OUT_OF_RESOURCES, 2, "from clCreateCommandQueue"},
    {"clCreateProgramWithSource", 1, CL_OUT_OF_RESOURCES, 2, "from clCreateProgramWithSource"},
    {"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE, 2, "CL_BUILD_PROGRAM_FAILURE (-11) from clBuildProgram"},
    {"clCreateKernel", 1, CL_OUT_OF_RESOURCES, 2, "kernel \"Init1\": CL_OUT_OF_RESOURCES (-5) from clCreateKernel"},
    {"clGetKernelWorkGroupInfo", 2, CL_INVALID_VALUE, 2, "from clGetKernelWorkGroupInfo"},
    {"clCreateBuffer", 1, CL_MEM_OBJECT_ALLOCATION_FAILURE, 1,
     "CL_MEM_OBJECT_ALLOCATION_FAILURE (-4) from clCreateBuffer"},
    {"clCreateBuffer", 2, CL_OUT_OF_RESOURCES, 1, "CL_OUT_OF_RESOURCES (-5) from clCreateBuffer (result"},
    {"clEnqueueWriteBuffer", 2, CL_OUT_OF_RESOURCES, 1, "from clEnqueueWriteBuffer"},
    {"clSetKernelArg", 1, CL_INVALID_MEM_OBJECT, 1, "CL_INVALID_MEM_OBJECT (-38) from clSetKernelArg"},
    {"clEnqueueNDRangeKernel", 1, CL_OUT_OF_RESOURCES, 1, "from clEnqueueNDRangeKernel"},
    {"clFinish", 1, CL_OUT_OF_RESOURCES, 1, "from clFinish"},
    {"clEnqueueReadBuffer", 1, CL_OUT_OF_RESOURCES, 1, "from clEnqueueReadBuffer"},
};

// Each entry runs in its own folder with its own script, so no failure carries over into the next
// entry.
TEST(FakeLayerRoads, EveryFailedCallEndsTheSweepOrItsRunAndNothingPasses) {
    // The fake kernel writes numbered Words, so no run can pass on its own
    // merits either; what is checked is how each failure is reported.
    for (const CallFailure& c : kCallFailures) {
        // Each entry is traced by function and occurrence, so an assertion that fails names the
        // entry that made it fail.
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.occurrence));
        testproc::TempDir dir;
        fakecl::Script script;
        // Init1 is the only kernel the script knows, with a Fill launch effect.
        script.kernels = {{"Init1", {fakecl::LaunchEffect::Kind::Fill, 0}}};
        script.failures.push_back({c.function, c.occurrence, c.status});
        dir.write("script", fakecl::formatScript(script));
        // Without -s the program reads kernels.cl from its working folder, so the file must exist
        // even though its text is not real kernel code.
        dir.write("kernels.cl", "kernel text");
        const Outcome outcome = runProgram(KERNELSWEEP_ON_FAKE, {"-k", "Init1", "--count", "64"},
                                           {{"FAKE_OPENCL_SCRIPT", dir.file("script")}}, dir);
        ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.out << outcome.err;
        // This check holds for both kinds of failure: no run may pass and no passing summary may
        // be printed.
        EXPECT_TRUE(linesStarting(outcome.out, "PASS").empty()) << outcome.out;
        if (c.exitStatus == 2) {
            // A refusal must leave standard output empty, with no setting or scenario lines before
            // it.
            EXPECT_EQ(outcome.out, "") << "nothing half-done";
            EXPECT_TRUE(contains(outcome.err, c.reported)) << outcome.err;
        } else {
            const std::vector<std::string> failed = linesStarting(outcome.out, "FAIL Init1 ");
            ASSERT_EQ(failed.size(), 1u) << outcome.out;
            EXPECT_TRUE(contains(failed[0], c.reported)) << failed[0];
            // Exactly one "FAIL: " summary line closes the sweep after its one failed run.
            EXPECT_EQ(linesStarting(outcome.out, "FAIL: ").size(), 1u) << outcome.out;
        }
    }
}

}  // namespace

namespace {

// Each scripted platform is {name, GPUs, CPUs}, as the expected text traces it. The first platform
// lists gpu 0, gpu 1 and cpu 0. The second lists only cpu 0.
TEST(FakeLayerRoads, ListShowsEveryPlatformAndItsDevicesByTypeWithTheirIndices) {
    testproc::TempDir dir;
    fakecl::Script script;
    script.platforms = {{"AMD Accelerated Parallel Processing", 2, 1}, {"Second", 0, 1}};
    dir.write("script", fakecl::formatScript(script));
    const Outcome outcome =
        runProgram(KERNELSWEEP_ON_FAKE, {"--list"}, {{"FAKE_OPENCL_SCRIPT", dir.file("script")}}, dir);
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    // Two identical cards, told apart by their PCI addresses; the CPU device reports none.
    const std::string limits =
        "      8 compute units, work-groups up to 1024, local memory 64 KiB, global memory 4 GiB, largest allocation "
        "1 GiB\n";
    // The two GPUs differ only in their PCI bus, "01" and "02". The CPU block below has no PCI
    // part.
    const auto gpuOnBus = [&](const char* bus) {
        return "      OpenCL 2.0 fake, driver 1.0 fake, PCI 0000:" + std::string(bus) + ":00.0\n" + limits;
    };
    const std::string cpu = "      OpenCL 2.0 fake, driver 1.0 fake\n" + limits;
    // Only gpu 0 of platform 0 carries the default mark, because that platform's name holds "AMD".
    EXPECT_EQ(outcome.out,
              "platform 0: AMD Accelerated Parallel Processing\n"
              "  gpu 0: Fake GPU (the default: no -p, -d or -t)\n" +
                  gpuOnBus("01") + "  gpu 1: Fake GPU\n" + gpuOnBus("02") + "  cpu 0: Fake GPU\n" + cpu +
                  "platform 1: Second\n"
                  "  cpu 0: Fake GPU\n" +
                  cpu);

    // The same script, now with clGetPlatformIDs made to fail. --list must then refuse with status
    // 2 and print nothing on standard output.
    script.failures.push_back({"clGetPlatformIDs", 0, CL_OUT_OF_HOST_MEMORY});
    dir.write("script", fakecl::formatScript(script));
    const Outcome refused =
        runProgram(KERNELSWEEP_ON_FAKE, {"--list"}, {{"FAKE_OPENCL_SCRIPT", dir.file("script")}}, dir);
    EXPECT_EQ(refused.exitStatus, 2) << testproc::describe(refused);
    EXPECT_EQ(refused.out, "");
}

// The mark follows the default selection's rules: the first platform whose name
// contains "amd", its first GPU; none when that finds no device.
TEST(FakeLayerRoads, ListMarksTheDeviceTheDefaultSelectionPicks) {
    // One platform layout together with the device line the default mark must follow.
    struct Case {
        const char* name;
        std::vector<fakecl::ScriptedPlatform> platforms;
        const char* markedAfter;  // the device line that carries the mark; empty: no device does
    };
    // In the second case the first "amd" platform has no GPU, so no device is marked. This holds
    // even though "amd two" has two GPUs.
    const Case cases[] = {
        {"SecondPlatformIsAmd", {{"Other", 1, 0}, {"My AMD", 1, 0}}, "platform 1: My AMD\n  gpu 0: Fake GPU"},
        // The first "amd" platform is taken even without a GPU, as a sweep takes it (and stops there).
        {"FirstAmdPlatformWithoutGpu", {{"AMD", 0, 1}, {"amd two", 2, 0}}, ""},
        {"NoAmdPlatform", {{"Other", 1, 1}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testproc::TempDir dir;
        fakecl::Script script;
        script.platforms = c.platforms;
        dir.write("script", fakecl::formatScript(script));
        const Outcome outcome =
            runProgram(KERNELSWEEP_ON_FAKE, {"--list"}, {{"FAKE_OPENCL_SCRIPT", dir.file("script")}}, dir);
        ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
        const std::string mark = " (the default: no -p, -d or -t)\n";
        // Counts every place the mark appears, searching on from one character past each hit.
        std::size_t marks = 0;
        for (std::size_t at = outcome.out.find(mark); at != std::string::npos; at = outcome.out.find(mark, at + 1))
            ++marks;
        // An empty markedAfter means no device is marked. The listing must then explain with a "no
        // default device: " line.
        if (*c.markedAfter == '\0') {
            EXPECT_EQ(marks, 0u) << outcome.out;
            EXPECT_NE(outcome.out.find("\nno default device: "), std::string::npos) << outcome.out;
        } else {
            EXPECT_EQ(marks, 1u) << outcome.out;
            // The device line and the mark must stand together, so the mark ends exactly that
            // line.
            EXPECT_NE(outcome.out.find(c.markedAfter + mark), std::string::npos) << outcome.out;
        }
    }
}

}  // namespace

namespace {

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), or 0 when the process is gone.
char processState(pid_t pid) {
    // The command name in stat sits in parentheses and may itself hold spaces or ')'. So the
    // search goes to the last ')', and the state letter follows one space after it.
    const std::string stat = testproc::readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    // Returns 0 when the text has no ')' or ends before the state letter.
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

// The worker processes among pid's children; the parent may have other
// children for a moment (the preprocessor it runs over the source).
std::vector<pid_t> workersOf(pid_t pid) {
    std::vector<pid_t> children;
    // The children file lists the pids of that thread's children, separated by spaces.
    const std::string list =
        testproc::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find(' ', at);
        // The last pid may have no space after it. A trailing space leaves an empty piece, which
        // the check below skips.
        const std::string number = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!number.empty()) {
            std::string arguments = testproc::readFile("/proc/" + number + "/cmdline");
            // cmdline separates its arguments with NUL bytes. Turning them into spaces lets
            // contains search the whole command line.
            std::replace(arguments.begin(), arguments.end(), '\0', ' ');
            if (contains(arguments, "--kernelsweep-worker")) children.push_back(static_cast<pid_t>(std::stol(number)));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return children;
}

// Kills what a test started, however the test ends.
class KillOnExit {
  public:
    // Every pid added here is SIGKILLed when the test ends, by any path, including an ASSERT.
    void add(pid_t pid) { pids_.push_back(pid); }
    ~KillOnExit() {
        for (pid_t pid : pids_)
            kill(pid, SIGKILL);
        for (pid_t pid : pids_)
            waitpid(pid, nullptr, WNOHANG);
    }

  private:
    std::vector<pid_t> pids_;
};

// The sweep is forked and run directly, not through runProgram. This lets the test find its worker
// while the launch hangs and then kill only the parent.
TEST(WorkerRoads, AWorkerInAHungLaunchDiesWithAKilledParent) {
    testproc::TempDir dir;
    dir.write("hang.cl", sweeptest::faultyKernel("never_returns"));
    KillOnExit started;
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        setenv("OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR, 1);
        setenv("OCL_ICD_PLATFORM_SORT", "none", 1);
        // Standard output goes to a file, so the test can poll it for the scenario line.
        const int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        execl(KERNELSWEEP, KERNELSWEEP, "-s", dir.file("hang.cl").c_str(), "-k", "Init1", "--count", "64", "--timeout",
              "600", static_cast<char*>(nullptr));
        // If execl fails, the child ends with status 127 and runs none of the test process's exit
        // handlers.
        _exit(127);
    }
    // Registered at once, so that if an ASSERT below fails, the killing still happens.
    started.add(parent);
    // The scenario line comes after the build; the launch follows at once.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<pid_t> workers;
    // Polls every 20 ms, for up to 60 s, until a worker exists and the scenario line has been
    // written.
    while (std::chrono::steady_clock::now() < giveUp &&
           (workers.empty() || !contains(testproc::readFile(dir.file("out")), "scenario "))) {
        workers = workersOf(parent);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(workers.size(), 1u) << testproc::readFile(dir.file("out"));
    started.add(workers[0]);
    // After 300 ms the worker must still be running and not a zombie, which shows it is stuck
    // inside the launch.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NE(processState(workers[0]), 0);
    ASSERT_NE(processState(workers[0]), 'Z');

    // SIGKILL gives the parent no chance to stop its worker itself.
    kill(parent, SIGKILL);
    waitpid(parent, nullptr, 0);
    char state = processState(workers[0]);
    // Waits up to 250 × 20 ms = 5 s for the worker to be gone or to be a zombie. Either state
    // means it has ended.
    for (int i = 0; i < 250 && state != 0 && state != 'Z'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = processState(workers[0]);
    }
    EXPECT_TRUE(state == 0 || state == 'Z') << "worker " << workers[0] << " still in state " << state;
}

}  // namespace
