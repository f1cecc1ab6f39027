// kernelcheck: runs the OpenCL kernels "Init1" and "Init2" from "kernels.cl"
// on the first GPU of the first platform whose name contains "amd", and prints
// their 64 items under the same items derived on the host.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernelcheck/console_wait.h"
#include "kernelcheck/device_setup.h"
#include "kernelcheck/exit_status.h"
#include "kernelcheck/kernel_build.h"
#include "kernelcheck/kernel_contract.h"
#include "kernelcheck/kernel_dispatch.h"
#include "kernelcheck/match_summary.h"
#include "kernelcheck/report.h"
#include "kernelcheck/report_output.h"
#include "opencl_host/bindings.h"
#include "opencl_host/diagnostics.h"

using namespace kernelcheck;

int main() {
    opencl_host::setProgramName("kernelcheck");

    // The run's objects, created empty in this order; leaving main releases
    // them in the reverse order (the locals' destructors), the kernels first
    // and the source text last, which the program's source pairs point into.
    std::string strSource;
    std::vector<cl::Platform> platforms;
    cl::Device defDevice;
    cl::Context context;
    cl::CommandQueue queue;
    cl::Program::Sources sources;
    cl::Program program;
    cl::Buffer cache;
    cl::Buffer result;
    cl::Kernel kernelInit1;
    cl::Kernel kernelInit2;

    // Host arrays, zero-filled, so that a row no kernel wrote shows zeros.
    std::vector<std::uint8_t> blocks(kCacheBytes);
    std::vector<std::uint32_t> resBlocks(kResBlocksWords);

    setupDevice(platforms, defDevice, context, queue);
    buildKernels(context, defDevice, strSource, sources, program, kernelInit1, kernelInit2);
    dispatchKernels(context, queue, kernelInit1, kernelInit2, cache, result, blocks.data(), resBlocks.data());
    printReport(resBlocks.data());
    printMatchSummary(resBlocks.data());

    constexpr const char* kClosingPrompt = "Press any key to exit...";
    std::printf("\n\n%s", kClosingPrompt);
    waitForKeyAfterPrompt(kClosingPrompt);

    // A report that did not reach standard output (a full disk, /dev/full) is
    // a failure, said once the wait is over.
    return reportWritten() ? kExitReportPrinted : kExitFailed;
}
