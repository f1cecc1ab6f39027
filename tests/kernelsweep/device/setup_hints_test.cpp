// The way on that a setup failure names, from what the device reported.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/device/setup_hints.h"

namespace {

// expected is the whole hint text, and programKernels is kept as a std::string so it can hold
// embedded NUL bytes.
struct KernelNamesCase {
    const char* name;
    const char* requested;
    std::string programKernels;  // CL_PROGRAM_KERNEL_NAMES
    const char* expected;
};

class UnknownKernelHint : public ::testing::TestWithParam<KernelNamesCase> {};

TEST_P(UnknownKernelHint, ListsTheProgramsKernels) {
    // The program's kernel names arrive as one semicolon-separated string.
    EXPECT_EQ(kernelsweep::unknownKernelHint(GetParam().requested, GetParam().programKernels), GetParam().expected);
}

// A requested name that matches a program kernel only when case is ignored gets a "-k" suggestion
// in the program's spelling. Other requested names get only the list, empty entries and a trailing
// NUL are dropped, and an empty list says that the program has no kernels.
const KernelNamesCase kKernelNamesCases[] = {
    {"OtherCase", "init1", "Init1;Init2",
     "the program's kernels: \"Init1\", \"Init2\" (names are case-sensitive: -k Init1?)"},
    {"SecondInOtherCase", "INIT2", "Init1;Init2",
     "the program's kernels: \"Init1\", \"Init2\" (names are case-sensitive: -k Init2?)"},
    {"NoCloseName", "Search", "Init1;Init2", "the program's kernels: \"Init1\", \"Init2\""},
    {"OneKernel", "Init2", "Init1", "the program's kernels: \"Init1\""},
    {"NoKernels", "Init1", "", "the program has no kernels"},
    {"TerminatingNul", "Init2", std::string("Init1\0", 6), "the program's kernels: \"Init1\""},
    {"EmptyEntries", "x", ";Init1;;", "the program's kernels: \"Init1\""},
};

// Each case's name becomes its test suffix, so the names must be unique and valid as gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Names, UnknownKernelHint, ::testing::ValuesIn(kKernelNamesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OtherDeviceTypesHint, NamesEachTypeThatHasDevicesWithItsOption) {
    using kernelsweep::DevicesOfType;
    // Types with no devices are left out, a count above one takes the plural, and a second type is
    // joined with ", and".
    EXPECT_EQ(kernelsweep::otherDeviceTypesHint({{"cpu", 1}, {"accelerator", 0}}),
              "the platform has 1 cpu device (-t cpu)");
    EXPECT_EQ(kernelsweep::otherDeviceTypesHint({{"gpu", 2}, {"accelerator", 1}}),
              "the platform has 2 gpu devices (-t gpu), and 1 accelerator device (-t accelerator)");
    // When every type has zero devices the hint is empty.
    EXPECT_EQ(kernelsweep::otherDeviceTypesHint({{"gpu", 0}, {"cpu", 0}}), "");
}

}  // namespace
