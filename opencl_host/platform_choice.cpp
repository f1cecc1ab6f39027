#include "opencl_host/platform_choice.h"

#include "opencl_host/diagnostics.h"

namespace opencl_host {

std::string lowerCased(std::string text) {
    // Byte-wise in the "C" locale's sense, but independent of the locale.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool nameContains(const std::string& name, const std::string& text) {
    return lowerCased(name).find(lowerCased(text)) != std::string::npos;
}

bool isIndexSelector(const std::string& selector) {
    if (selector.empty()) return false;
    for (char c : selector) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

namespace {

// The index a selector names, or one past the end when it is out of range.
std::size_t indexFrom(const std::string& selector, std::size_t size) {
    std::size_t index = 0;
    for (char c : selector) {
        index = index * 10 + static_cast<std::size_t>(c - '0');
        if (index >= size) return size;
    }
    return index;
}

}  // namespace

PlatformMatch findPlatform(const std::vector<cl::Platform>& platforms, const std::string& selector) {
    PlatformMatch match;
    const bool byIndex = isIndexSelector(selector);
    const std::size_t wanted = byIndex ? indexFrom(selector, platforms.size()) : platforms.size();
    // An index past the last platform matches nothing: every name is asked, so that the message lists them.
    const bool everyName = byIndex && wanted == platforms.size();
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        if (byIndex && !everyName && i != wanted) continue;
        cl_int status = CL_SUCCESS;
        std::string name = platforms[i].getInfo<CL_PLATFORM_NAME>(&status);
        if (status != CL_SUCCESS) reportFailedCall("clGetPlatformInfo (CL_PLATFORM_NAME)", nullptr, status);
        match.namesSeen.push_back(name);
        if (byIndex ? !everyName : nameContains(name, selector)) {
            match.index = i;
            match.found = true;
            return match;
        }
    }
    return match;
}

std::string quotedNames(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ", ";
        list += '"';
        list += name.c_str();  // a name is shown up to its first NUL byte
        list += '"';
    }
    return list;
}

bool chooseDevices(const std::vector<cl::Device>& devices, const std::string& selector, bool everyMatch,
                   std::vector<std::size_t>& chosen, std::string& failureReason) {
    chosen.clear();
    std::vector<std::string> names;
    for (const cl::Device& device : devices)
        names.push_back(device.getInfo<CL_DEVICE_NAME>());

    if (selector == "all") {
        for (std::size_t i = 0; i < devices.size(); ++i)
            chosen.push_back(i);
    } else if (isIndexSelector(selector)) {
        const std::size_t index = indexFrom(selector, devices.size());
        if (index < devices.size()) chosen.push_back(index);
    } else {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (!nameContains(names[i], selector)) continue;
            chosen.push_back(i);
            if (!everyMatch) break;
        }
    }
    if (chosen.empty()) {
        failureReason = "no device matches \"" + selector + "\"; devices: ";
        if (names.empty()) {
            failureReason += "none";
        } else {
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (i > 0) failureReason += ", ";
                failureReason += std::to_string(i) + " \"" + names[i].c_str() + "\"";
            }
        }
        return false;
    }
    return true;
}

}  // namespace opencl_host
