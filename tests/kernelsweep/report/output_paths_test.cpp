// Report files against the files a run reads and against each other: the
// same file is caught however its path is written (relative, through a
// symbolic or a hard link, a dangling link to a file not yet there), and
// different files are never confused.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/report/output_paths.h"
#include "temp_dir.h"

namespace kernelsweep {
namespace {

class OutputPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("kernels.cl", "kernel void Init1() {}\n");
        dir.write("other.cl", "kernel void Init1() {}\n");  // the same text, another file
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("kernels.cl", dir.file("soft.cl").c_str()), 0);
        ASSERT_EQ(::symlink(dir.file("soft.cl").c_str(), dir.file("chain.cl").c_str()), 0);
        ASSERT_EQ(::link(dir.file("kernels.cl").c_str(), dir.file("hard.cl").c_str()), 0);
        ASSERT_EQ(::symlink("../new.json", dir.file("sub/dangling.json").c_str()), 0);
        ASSERT_EQ(::symlink("sub", dir.file("subLink").c_str()), 0);
    }

    std::string in(const std::string& name) const { return dir.file(name); }

    testproc::TempDir dir;
};

TEST_F(OutputPaths, AnOutputThatIsAnInputOrAnEarlierOutputIsRefusedNamingBoth) {
    const struct {
        std::vector<NamedPath> outputs;
        const char* refusal;  // empty: no clash
    } cases[] = {
        {{{"--json", in("kernels.cl")}},
         "cannot write --json $/kernels.cl: it is the source $/kernels.cl, which the run reads"},
        {{{"--html", in("sub/../kernels.cl")}},
         "cannot write --html $/sub/../kernels.cl: it is the same file as the source $/kernels.cl, which the run "
         "reads"},
        {{{"--json", in("soft.cl")}}, "it is the same file as the source $/kernels.cl"},
        {{{"--json", in("chain.cl")}}, "it is the same file as the source $/kernels.cl"},
        {{{"--json", in("hard.cl")}}, "it is the same file as the source $/kernels.cl"},
        {{{"--json", in("out.json")}, {"--html", in("out.json")}},
         "cannot write --html $/out.json: it is --json $/out.json, which the run writes too"},
        // Files not yet there: the same folder and name however the folder is reached.
        {{{"--json", in("sub/r.json")}, {"--html", in("subLink/r.json")}},
         "it is the same file as --json $/sub/r.json"},
        {{{"--json", in("new.json")}, {"--html", in("sub/dangling.json")}}, "it is the same file as --json $/new.json"},
        // Different files, the same name in another folder, and standard output twice.
        {{{"--json", in("other.cl")}, {"--html", in("out.html")}}, ""},
        {{{"--json", in("r.json")}, {"--html", in("sub/r.json")}}, ""},
        {{{"--json", "-"}, {"--html", "-"}}, ""},
    };
    const std::vector<NamedPath> inputs = {{"the source", in("kernels.cl")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs.back().path);
        std::string expected = c.refusal;
        for (std::size_t at = expected.find('$'); at != std::string::npos; at = expected.find('$', at))
            expected.replace(at, 1, dir.path());
        const std::string refusal = clashingOutput(c.outputs, inputs);
        if (expected.empty())
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(expected), std::string::npos) << refusal;
    }
}

TEST_F(OutputPaths, TheSourceAndTheProgramItselfAreInputsOfEveryRun) {
    CommandLine options;
    options.sweep.source = in("kernels.cl");
    options.htmlPath = in("soft.cl");
    EXPECT_NE(clashingReportFile(options).find("cannot write --html " + in("soft.cl") +
                                               ": it is the same file as the source"),
              std::string::npos);

    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    ASSERT_EQ(::symlink(std::string(self, static_cast<std::size_t>(length)).c_str(), in("tool").c_str()), 0);
    options.htmlPath.reset();
    options.jsonPath = in("tool");
    EXPECT_NE(clashingReportFile(options).find("it is the same file as the program "), std::string::npos)
        << clashingReportFile(options);

    options.jsonPath = in("result.json");
    options.htmlPath = in("result.html");
    EXPECT_EQ(clashingReportFile(options), "");
}

}  // namespace
}  // namespace kernelsweep
