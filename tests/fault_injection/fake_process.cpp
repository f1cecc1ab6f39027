#include "fake_process.h"

#include <chrono>

#include "temp_dir.h"
#include "test_equipment/fake_opencl/script_file.h"

namespace faults {

FakeRun runOnFake(const fakecl::Script& script) {
    const testproc::TempDir dir;
    // The fake layer builds whatever text it is given; only its presence matters.
    dir.write("kernels.cl", "__kernel void Init1() {}\n__kernel void Init2() {}\n");
    dir.write("script.txt", fakecl::formatScript(script));

    testproc::Launch launch;
    launch.argv = {KERNELCHECK_ON_FAKE};
    launch.workingDirectory = dir.path();
    launch.env = {{"FAKE_OPENCL_SCRIPT", dir.file("script.txt")}, {"FAKE_OPENCL_LOG", dir.file("calls.log")}};

    FakeRun run;
    run.outcome = testproc::runToEnd(launch, std::chrono::seconds(30));
    run.log = fakecl::readLogFile(dir.file("calls.log"));
    return run;
}

}  // namespace faults
