// Target names as users type them, and the user's build options as each
// compile step receives them.

#include <gtest/gtest.h>

#include "amdgpu_isa/build_options.h"
#include "amdgpu_isa/target_names.h"

namespace amdgpu_isa {
namespace {

const std::vector<std::string> kSupported = {"amdgcn-amd-amdhsa--gfx900", "amdgcn-amd-amdhsa--gfx90a",
                                             "amdgcn-amd-amdhsa--gfx1030"};

TEST(ResolveTarget, ShortFullFeaturedAndUnknownNames) {
    struct Case {
        const char* typed;
        const char* expected;  // nullptr: not resolved
    };
    const Case cases[] = {
        {"gfx900", "amdgcn-amd-amdhsa--gfx900"},
        {"GFX1030", "amdgcn-amd-amdhsa--gfx1030"},
        {"amdgcn-amd-amdhsa--gfx90a", "amdgcn-amd-amdhsa--gfx90a"},
        {"gfx90a:xnack+", "amdgcn-amd-amdhsa--gfx90a:xnack+"},
        {"gfx90a:sramecc-:xnack+", "amdgcn-amd-amdhsa--gfx90a:sramecc-:xnack+"},
        {"gfx90", nullptr},  // a prefix of a supported name is not that name
        {"gfx1100", nullptr},
        {"gfx900:xnack", nullptr},  // a feature needs its + or -
        {"gfx900:", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<std::string> full = resolveTarget(c.typed, kSupported);
        ASSERT_EQ(full.has_value(), c.expected != nullptr);
        if (full) {
            EXPECT_EQ(*full, c.expected);
        }
    }
}

TEST(SplitTargetList, CommasSpacesAndEmptyEntries) {
    EXPECT_EQ(splitTargetList("gfx900,gfx906,gfx1030"), (std::vector<std::string>{"gfx900", "gfx906", "gfx1030"}));
    EXPECT_EQ(splitTargetList(" gfx900 , ,gfx1030,"), (std::vector<std::string>{"gfx900", "gfx1030"}));
    EXPECT_TRUE(splitTargetList(",").empty());
}

TEST(BuildOptions, SplitAtWhitespaceWithQuotedWords) {
    EXPECT_EQ(splitBuildOptions("  -cl-std=CL2.0\t-Werror \n"), (std::vector<std::string>{"-cl-std=CL2.0", "-Werror"}));
    EXPECT_EQ(splitBuildOptions("-DGREETING='hello world' -DX=\"a b\" -DEMPTY=''"),
              (std::vector<std::string>{"-DGREETING=hello world", "-DX=a b", "-DEMPTY="}));
    EXPECT_TRUE(splitBuildOptions("   ").empty());
}

TEST(BuildOptions, CodeGenerationFollowsTheUsersOptimisationLevel) {
    struct Case {
        const char* options;
        const char* level;
    };
    const Case cases[] = {
        {"-cl-std=CL2.0 -Werror", "-O3"}, {"-O1", "-O1"}, {"-O0 -O2", "-O2"}, {"-cl-opt-disable", "-O0"},
        {"-cl-opt-disable -O2", "-O2"},   {"-O", "-O1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(codegenOptions(splitBuildOptions(c.options)), std::vector<std::string>{c.level});
    }
}

TEST(BuildOptions, LanguageVersionFromTheLastClStd) {
    EXPECT_FALSE(asksForOpenCl1(splitBuildOptions("-cl-std=CL2.0 -Werror")));
    EXPECT_FALSE(asksForOpenCl1({}));
    EXPECT_TRUE(asksForOpenCl1(splitBuildOptions("-cl-std=CL1.2")));
    EXPECT_FALSE(asksForOpenCl1(splitBuildOptions("-cl-std=CL1.2 -cl-std=CL2.0")));
}

}  // namespace
}  // namespace amdgpu_isa
