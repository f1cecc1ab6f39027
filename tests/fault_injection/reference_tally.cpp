#include "reference_tally.h"

#include <algorithm>

namespace faults {

namespace {

constexpr const char* kDestroyedMark = "!destroyed";

std::string withoutMark(const std::string& name) {
    const std::size_t mark = name.find(kDestroyedMark);
    return mark == std::string::npos ? name : name.substr(0, mark);
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::string partOf(const std::vector<fakecl::Call>& calls, const std::string& object) {
    for (const fakecl::Call& call : calls) {
        if (call.arg("created") != object) continue;
        if (call.function == "clCreateKernel") return "kernel " + call.arg("kernel_name");
        if (call.function == "clCreateBuffer") return "buffer of " + call.arg("size") + " bytes";
    }
    return object.substr(0, object.find('#'));
}

}  // namespace

std::map<std::string, int> referencesLeft(const std::vector<fakecl::Call>& calls) {
    std::map<std::string, int> left;
    for (const fakecl::Call& call : calls) {
        if (startsWith(call.function, "clCreate") && call.status == CL_SUCCESS) ++left[call.arg("created")];
        if (startsWith(call.function, "clRetain")) ++left[withoutMark(call.arg("object"))];
        if (startsWith(call.function, "clRelease")) --left[withoutMark(call.arg("object"))];
    }
    return left;
}

std::vector<std::string> finalReleaseOrder(const std::vector<fakecl::Call>& calls) {
    std::vector<std::string> order;
    for (const fakecl::Call& call : calls) {
        if (!startsWith(call.function, "clRelease")) continue;
        const std::string object = withoutMark(call.arg("object"));
        order.erase(std::remove(order.begin(), order.end(), object), order.end());
        order.push_back(object);
    }
    for (std::string& object : order)
        object = partOf(calls, object);
    return order;
}

std::vector<std::string> callsOnBadHandles(const std::vector<fakecl::Call>& calls) {
    std::vector<std::string> bad;
    for (const fakecl::Call& call : calls) {
        if (!call.badHandle) continue;
        std::string text = call.function + " #" + std::to_string(call.occurrence);
        for (const fakecl::Arg& arg : call.args) {
            if (arg.value == "unknown" || arg.value.find(kDestroyedMark) != std::string::npos) {
                text += " " + arg.name + "=" + arg.value;
            }
        }
        bad.push_back(text);
    }
    return bad;
}

}  // namespace faults
