#include "expected_outcome.h"

#include <map>
#include <sstream>
#include <vector>

namespace faults {

namespace {

using Calls = std::vector<fakecl::Call>;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "kernel#2" -> "kernel".
std::string kindOf(const std::string& object) {
    return object.substr(0, object.find('#'));
}

std::size_t indexOf(const Calls& calls, const std::string& function, unsigned occurrence) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].function == function && calls[i].occurrence == occurrence) return i;
    }
    return calls.size();
}

// Whether an object argument of the call (not the values it passes) is `object`.
bool namesObject(const fakecl::Call& call, const std::string& object) {
    static const std::set<std::string> values = {"arg_value", "created", "text", "kernel_name", "options"};
    for (const fakecl::Arg& arg : call.args) {
        if (values.count(arg.name) != 0) continue;
        std::istringstream names(arg.value);
        for (std::string name; std::getline(names, name, ',');) {
            if (name == object) return true;
        }
    }
    return false;
}

// The platform whose devices the run asked for: the one whose name matched.
std::string chosenPlatform(const Calls& calls) {
    for (const fakecl::Call& call : calls) {
        if (call.function == "clGetDeviceIDs") return call.arg("platform");
    }
    return "";
}

bool failsTheBuild(const Calls& calls, const fakecl::Call& call) {
    static const std::set<std::string> chain = {"clGetPlatformIDs",          "clGetDeviceIDs", "clCreateContext",
                                                "clCreateProgramWithSource", "clBuildProgram", "clGetProgramBuildInfo"};
    if (chain.count(call.function) != 0) return true;
    return call.function == "clGetPlatformInfo" && call.arg("platform") == chosenPlatform(calls);
}

// A line that names a failed call and its status, with or without a detail
// in parentheses after the call.
std::string failedCallLine(const std::string& function, const StatusChoice& status) {
    return "kernelcheck: " + function + R"(( \([^)]*\))? failed: )" + status.name + " \\(" +
           std::to_string(status.status) + "\\)";
}

int rowOfKernelName(const std::string& kernelName) {
    static const std::map<std::string, int> rows = {{"Init1", 1}, {"Init2", 2}};
    const auto found = rows.find(kernelName);
    return found == rows.end() ? 0 : found->second;
}

int rowOfKernel(const Calls& calls, const std::string& kernel) {
    for (const fakecl::Call& call : calls) {
        if (call.function == "clCreateKernel" && call.arg("created") == kernel) {
            return rowOfKernelName(call.arg("kernel_name"));
        }
    }
    return 0;
}

std::set<int> rowsLostBy(const Calls& calls, std::size_t index) {
    const fakecl::Call& call = calls[index];
    const std::string& function = call.function;
    if (function == "clCreateCommandQueue" || function == "clCreateBuffer") return {1, 2};
    if (function == "clCreateKernel") return {rowOfKernelName(call.arg("kernel_name"))};
    if (function == "clSetKernelArg" || function == "clEnqueueNDRangeKernel") {
        return {rowOfKernel(calls, call.arg("kernel"))};
    }
    if (function == "clEnqueueReadBuffer") {
        // The read that follows a launch carries that kernel's output.
        for (std::size_t i = index; i-- > 0;) {
            if (calls[i].function == "clEnqueueNDRangeKernel") return {rowOfKernel(calls, calls[i].arg("kernel"))};
        }
    }
    return {};
}

}  // namespace

bool isReferenceCall(const std::string& function) {
    return startsWith(function, "clRetain") || startsWith(function, "clRelease");
}

ExpectedOutcome expectedOutcome(const FaultCase& fault) {
    const Calls& calls = baselineRun(fault.baseline).log.calls;
    const std::size_t injected = indexOf(calls, fault.function, fault.occurrence);
    ExpectedOutcome expected;
    if (injected == calls.size()) return expected;

    std::vector<std::size_t> failed;
    expected.injectedIsReferenceCall = isReferenceCall(fault.function);
    if (!expected.injectedIsReferenceCall) {
        failed = {injected};
        const bool noDeviceOfThatType = fault.function == "clGetDeviceIDs" &&
                                        fault.status.status == CL_DEVICE_NOT_FOUND &&
                                        calls[injected].arg("devices") == "null";
        expected.stderrLine = noDeviceOfThatType ? R"(kernelcheck: platform ".*" has no GPU device)"
                                                 : failedCallLine(fault.function, fault.status);
        expected.stderrLineOnce = true;
    } else if (startsWith(fault.function, "clRelease")) {
        expected.keptObject = calls[injected].arg("object");
    } else if (kindOf(calls[injected].arg("object")) != "device") {
        expected.lostObject = calls[injected].arg("object");
        for (std::size_t i = injected + 1; i < calls.size(); ++i) {
            if (!isReferenceCall(calls[i].function) && namesObject(calls[i], expected.lostObject)) failed.push_back(i);
        }
        if (!failed.empty()) {
            expected.stderrLine =
                failedCallLine(calls[failed.front()].function, invalidObjectStatus(kindOf(expected.lostObject)));
        }
    }

    bool buildFails = fault.baseline == Baseline::FailedBuild;
    for (const std::size_t i : failed)
        buildFails = buildFails || failsTheBuild(calls, calls[i]);
    expected.road = buildFails ? Road::BuildFailure : Road::Report;

    // The log is shown only when the build itself refused a program it was
    // given and the log could be fetched.
    const bool buildRefused = fault.baseline == Baseline::FailedBuild || fault.function == "clBuildProgram";
    if (expected.road == Road::BuildFailure && buildRefused && fault.function != "clGetProgramBuildInfo") {
        expected.printedLog = baselineScript(fault.baseline).buildLog;
    }

    if (expected.road == Road::Report) {
        for (const std::size_t i : failed) {
            const std::set<int> rows = rowsLostBy(calls, i);
            expected.zeroRows.insert(rows.begin(), rows.end());
        }
    }
    return expected;
}

}  // namespace faults
