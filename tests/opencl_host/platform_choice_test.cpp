// Choosing a platform and devices as a person names them: by index, or by text
// the name contains in any case, over the platforms and devices of the fake
// OpenCL layer.

#include "opencl_host/platform_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_equipment/fake_opencl/fake_opencl.h"

namespace {

const std::vector<std::string> kPlatformNames = {"AMD Accelerated Parallel Processing", "Intel(R) OpenCL",
                                                 "Portable Computing Language"};

std::vector<cl::Platform> scriptedPlatforms(const std::vector<std::string>& deviceNames = {}) {
    fakecl::Script script;
    script.platforms.clear();
    for (const std::string& name : kPlatformNames)
        script.platforms.push_back({name, static_cast<unsigned>(deviceNames.size()), 0});
    script.deviceNames = deviceNames;
    fakecl::reset(script);
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    return platforms;
}

TEST(FindPlatform, ByIndexOrByTextInAnyCaseAskingNamesOnlyUpToTheMatch) {
    struct Case {
        const char* selector;
        bool found;
        std::size_t index;
        std::vector<std::string> namesSeen;
    };
    const std::vector<std::string>& all = kPlatformNames;
    const Case cases[] = {
        {"amd", true, 0, {all[0]}},
        {"PORTABLE", true, 2, all},  // text in any case; every name before it was asked
        {"opencl", true, 1, {all[0], all[1]}},
        {"", true, 0, {all[0]}},   // an empty text is in every name
        {"1", true, 1, {all[1]}},  // an index asks its platform's name alone
        {"02", true, 2, {all[2]}},
        {"3", false, 0, all},  // an index past the last platform: every name, for the message
        {"99999999999999999999", false, 0, all},
        {"nvidia", false, 0, all},
        {"-1", false, 0, all},  // not an index: text no name holds
    };
    const std::vector<cl::Platform> platforms = scriptedPlatforms();
    ASSERT_EQ(platforms.size(), all.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("selector \"") + c.selector + "\"");
        const opencl_host::PlatformMatch match = opencl_host::findPlatform(platforms, c.selector);
        EXPECT_EQ(match.found, c.found);
        if (c.found) {
            EXPECT_EQ(match.index, c.index);
        }
        EXPECT_EQ(match.namesSeen, c.namesSeen);
    }
}

TEST(ChooseDevices, AllAnIndexOrTheDevicesWhoseNameHoldsTheText) {
    const std::vector<std::string> names = {"Radeon RX 580", "Radeon VII", "Vega 56"};
    const std::string listed = "devices: 0 \"Radeon RX 580\", 1 \"Radeon VII\", 2 \"Vega 56\"";
    struct Case {
        const char* selector;
        bool everyMatch;
        std::vector<std::size_t> chosen;  // empty: refused
        std::string reason;
    };
    const Case cases[] = {
        {"all", false, {0, 1, 2}, ""},
        {"1", false, {1}, ""},
        {"1", true, {1}, ""},
        {"radeon", false, {0}, ""},  // the first match unless every one is wanted
        {"radeon", true, {0, 1}, ""},
        {"VEGA", true, {2}, ""},
        {"3", false, {}, "no device matches \"3\"; " + listed},
        {"rtx", true, {}, "no device matches \"rtx\"; " + listed},
    };
    const std::vector<cl::Platform> platforms = scriptedPlatforms(names);
    std::vector<cl::Device> devices;
    ASSERT_EQ(platforms.front().getDevices(CL_DEVICE_TYPE_ALL, &devices), CL_SUCCESS);
    ASSERT_EQ(devices.size(), names.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("selector \"") + c.selector + "\", every match " + (c.everyMatch ? "yes" : "no"));
        std::vector<std::size_t> chosen = {7};  // cleared by the call
        std::string reason;
        EXPECT_EQ(opencl_host::chooseDevices(devices, c.selector, c.everyMatch, chosen, reason), !c.chosen.empty());
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(reason, c.reason);
    }

    const std::vector<cl::Device> none;
    std::vector<std::size_t> chosen;
    std::string reason;
    EXPECT_FALSE(opencl_host::chooseDevices(none, "0", false, chosen, reason));
    EXPECT_EQ(reason, "no device matches \"0\"; devices: none");
}

}  // namespace
