// The built tool as a process, in a scratch working directory, on the stand-in AMD
// platform: every road of a run, judged by its exact output, its standard error
// diagnostics and its exit status.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "kernel_variants.h"
#include "standin_tool.h"

namespace e2e {
namespace {

using testproc::Input;
using testproc::TempDir;

using Words = std::vector<std::string>;

// Whether one line of `text` holds every one of `words`.
bool hasLineWithAll(const std::string& text, const Words& words) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        bool all = true;
        for (const auto& word : words)
            all = all && line.find(word) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::string joined(const Words& words) {
    std::string text;
    for (const auto& word : words)
        text += "\"" + word + "\" ";
    return text;
}

// ---------------------------------------------------------------------------
// Runs that end with the report, the prompt and status 0.
// ---------------------------------------------------------------------------

struct ReportCase {
    const char* name;
    void (*prepare)(const TempDir&);
    Words args;
    Input input;
    Row init1Row;
    Row init2Row;
    std::vector<Words> stderrLines;  // each: words that one line must hold together
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

void writeSample(const TempDir& dir) {
    dir.write("kernels.cl", sampleKernels());
}

const ReportCase reportCases[] = {
    {"SampleKernels", writeSample, {}, Input::AtEnd, Row::Reference, Row::Reference, {}},
    {"SampleKernelsWaitingForKey", writeSample, {}, Input::KeyWhenAsked, Row::Reference, Row::Reference, {}},
    // Arguments are ignored, even one that names a broken source.
    {"ArgumentsIgnored",
     [](const TempDir& dir) {
         writeSample(dir);
         dir.write("other.cl", withCompilerWarning());
     },
     {"other.cl", "--help", ""},
     Input::AtEnd,
     Row::Reference,
     Row::Reference,
     {}},
    // Read access is all the tool needs.
    {"ReadOnlySource",
     [](const TempDir& dir) {
         writeSample(dir);
         chmod(dir.file("kernels.cl").c_str(), 0444);
     },
     {},
     Input::AtEnd,
     Row::Reference,
     Row::Reference,
     {}},
    {"CrLfLineEnds",
     [](const TempDir& dir) { dir.write("kernels.cl", withCrLf(sampleKernels())); },
     {},
     Input::AtEnd,
     Row::Reference,
     Row::Reference,
     {}},
    {"Init2Missing",
     [](const TempDir& dir) { dir.write("kernels.cl", withoutInit2(sampleKernels())); },
     {},
     Input::AtEnd,
     Row::Reference,
     Row::Zeros,
     {{"Init2", "CL_INVALID_KERNEL_NAME"}}},
    // The refused kernel runs second: its row must not show what Init1 left behind.
    {"Init2LaunchRefused",
     [](const TempDir& dir) { dir.write("kernels.cl", withInit2NeedingGroupsOf32(sampleKernels())); },
     {},
     Input::AtEnd,
     Row::Reference,
     Row::Zeros,
     {{"clEnqueueNDRangeKernel", "Init2", "CL_INVALID_WORK_GROUP_SIZE"}}},
    {"EmptySource",
     [](const TempDir& dir) { dir.write("kernels.cl", ""); },
     {},
     Input::AtEnd,
     Row::Zeros,
     Row::Zeros,
     {{"Init1", "CL_INVALID_KERNEL_NAME"}, {"Init2", "CL_INVALID_KERNEL_NAME"}}},
};

// The per-kernel summary the tool writes after the report.
Words summaryOf(const char* kernel, Row row) {
    return {std::string(kernel) + ": " + (row == Row::Reference ? "64" : "0") + " of 64 items"};
}

class ReportRoad : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportRoad, PrintsTheExpectedReportAndEndsWithStatus0) {
    const ReportCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);

    const testproc::Outcome run = testproc::runToEnd(toolLaunch(dir, c.args, c.input), kRunLimit);

    ASSERT_TRUE(run.exited && run.exitStatus == 0) << describe(run);
    const std::string expected = reportRun({&referenceRow(), rowOf(c.init1Row), rowOf(c.init2Row)});
    EXPECT_TRUE(run.out == expected) << "standard output differs from the expected report\n" << describe(run);
    if (c.input == Input::KeyWhenAsked) {
        EXPECT_TRUE(run.waitedForKey) << "the tool ended without waiting for a key";
        EXPECT_TRUE(run.outWhenWaiting == expected) << "the prompt was not written out before the tool started to wait";
    }

    std::vector<Words> lines = c.stderrLines;
    lines.push_back(summaryOf("Init1", c.init1Row));
    lines.push_back(summaryOf("Init2", c.init2Row));
    for (const auto& words : lines) {
        EXPECT_TRUE(hasLineWithAll(run.err, words)) << "no standard error line holds " << joined(words) << "\n"
                                                    << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(OnStandin, ReportRoad, ::testing::ValuesIn(reportCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Runs that stop before the report: they wait for one key and end with status 1.
// ---------------------------------------------------------------------------

struct StopCase {
    const char* name;
    void (*prepare)(const TempDir&);
    std::vector<std::pair<std::string, std::string>> extraEnvironment;
    // Standard output is either exactly `exactOut`, or, when that is null, starts
    // with `outStartsWith` and holds `outHolds`.
    const char* exactOut;
    const char* outStartsWith;
    const char* outHolds;
    Words stderrLine;
    bool needsAnUnreadableFile;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

const StopCase stopCases[] = {
    {"CompilerWarning",
     [](const TempDir& dir) { dir.write("kernels.cl", withCompilerWarning()); },
     {},
     nullptr,
     "Compiling OpenCl\nError building: ",
     "non-void function does not return a value",
     {"CL_BUILD_PROGRAM_FAILURE"},
     false},
    {"NoSourceFile",
     [](const TempDir&) {},
     {},
     "",
     nullptr,
     nullptr,
     {"kernels.cl", "No such file or directory"},
     false},
    {"SourceIsADirectory",
     [](const TempDir& dir) { mkdir(dir.file("kernels.cl").c_str(), 0755); },
     {},
     "",
     nullptr,
     nullptr,
     {"kernels.cl", "Is a directory"},
     false},
    {"SourceIsADanglingLink",
     [](const TempDir& dir) {
         if (symlink("nowhere.cl", dir.file("kernels.cl").c_str()) != 0) perror("symlink");
     },
     {},
     "",
     nullptr,
     nullptr,
     {"kernels.cl", "No such file or directory"},
     false},
    {"SourceWithoutReadPermission",
     [](const TempDir& dir) {
         writeSample(dir);
         chmod(dir.file("kernels.cl").c_str(), 0);
     },
     {},
     "",
     nullptr,
     nullptr,
     {"kernels.cl", "Permission denied"},
     true},
    // Without PoCL the stand-in offers no platform, and the tool finds no device.
    {"StandinWithoutPocl",
     writeSample,
     {{"STANDIN_POCL_LIBRARY", "/nonexistent/libpocl.so.2"}},
     "Compiling OpenCl\nError building: \n",
     nullptr,
     nullptr,
     {"standin_platform", "cannot load PoCL", "/nonexistent/libpocl.so.2"},
     false},
};

class StopRoad : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRoad, WaitsForOneKeyAndEndsWithStatus1) {
    const StopCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    if (c.needsAnUnreadableFile) {
        const int fd = open(dir.file("kernels.cl").c_str(), O_RDONLY);
        if (fd >= 0) {
            close(fd);
            GTEST_SKIP() << "this user reads files without read permission (root); a source "
                            "the tool cannot open cannot be made this way here";
        }
    }

    testproc::Launch launch = toolLaunch(dir, {}, Input::KeyWhenAsked);
    launch.env.insert(launch.env.end(), c.extraEnvironment.begin(), c.extraEnvironment.end());
    const testproc::Outcome run = testproc::runToEnd(launch, kRunLimit);

    ASSERT_TRUE(run.exited && run.exitStatus == 1) << describe(run);
    EXPECT_TRUE(run.waitedForKey) << "the tool ended without waiting for a key";
    EXPECT_EQ(run.outWhenWaiting, run.out) << "standard output went on after the key";
    if (c.exactOut) {
        EXPECT_EQ(run.out, c.exactOut);
    } else {
        EXPECT_EQ(run.out.rfind(c.outStartsWith, 0), 0u) << run.out;
        EXPECT_NE(run.out.find(c.outHolds), std::string::npos) << run.out;
        EXPECT_EQ(run.out.back(), '\n') << "the build log line is not ended";
    }
    EXPECT_EQ(run.out.find("Block"), std::string::npos) << "a report was printed";
    EXPECT_EQ(run.out.find("Press any key"), std::string::npos) << "the closing prompt was printed";
    EXPECT_TRUE(hasLineWithAll(run.err, c.stderrLine))
        << "no standard error line holds " << joined(c.stderrLine) << "\n"
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(OnStandin, StopRoad, ::testing::ValuesIn(stopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// At a console: the prompt is on the screen before the tool waits for the key.
// ---------------------------------------------------------------------------

TEST(OnATerminal, ShowsThePromptBeforeWaitingForTheKey) {
    TempDir dir;
    writeSample(dir);

    // On a terminal the C library buffers standard output by line; Enter is the
    // key a terminal in its usual line mode hands over at once.
    const testproc::Outcome run = testproc::runToEnd(toolLaunch(dir, {}, Input::Terminal), kRunLimit);
    const std::string& screen = run.out;  // everything the tool wrote to the terminal
    const bool promptShown = run.outWhenWaiting.find("Press any key to exit...") != std::string::npos;
    const bool promptBeforeWait = run.waitedForKey && promptShown;
    const bool waitedWithoutPrompt = run.waitedForKey && !promptShown;

    ASSERT_FALSE(run.timedOut) << screen;
    EXPECT_TRUE(promptBeforeWait) << "the tool waited for the key before the prompt was "
                                     "on the screen:\n"
                                  << screen.substr(screen.size() > 400 ? screen.size() - 400 : 0);
    EXPECT_FALSE(waitedWithoutPrompt);
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << "exit status " << run.exitStatus;
}

// Any key ends the wait on a terminal, not only Enter; the key is not echoed,
// and the terminal is back in line mode with echo afterwards, also when a
// signal ends the wait.
struct TerminalEnding {
    const char* name;
    char key;
    int signal;  // 0: the key is typed
};

class OnATerminalEnding : public ::testing::TestWithParam<TerminalEnding> {};

TEST_P(OnATerminalEnding, LeavesTheTerminalInLineModeWithEcho) {
    const TerminalEnding& ending = GetParam();
    TempDir dir;
    writeSample(dir);
    testproc::Launch launch = toolLaunch(dir, {}, Input::Terminal);
    launch.terminalKey = ending.key;
    launch.terminalSignal = ending.signal;

    const testproc::Outcome run = testproc::runToEnd(launch, kRunLimit);

    ASSERT_FALSE(run.timedOut) << "the wait did not end: " << testproc::describe(run);
    ASSERT_TRUE(run.waitedForKey);
    if (ending.signal == 0) {
        EXPECT_TRUE(run.exited && run.exitStatus == 0) << testproc::describe(run);
        // The key itself is not echoed; the prompt's line is ended after it.
        EXPECT_EQ(run.out.substr(run.outWhenWaiting.size()), "\r\n") << "the key was echoed, or the line not ended";
    } else {
        EXPECT_EQ(run.termSignal, ending.signal) << testproc::describe(run);
    }
    EXPECT_TRUE(run.terminalInLineModeAfter);
}

INSTANTIATE_TEST_SUITE_P(Endings, OnATerminalEnding,
                         ::testing::Values(TerminalEnding{"LetterKey", 'q', 0}, TerminalEnding{"Space", ' ', 0},
                                           TerminalEnding{"Interrupt", 'q', SIGINT},
                                           TerminalEnding{"Terminate", 'q', SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the closing prompt shows, by where the report goes and where the key
// comes from. A terminal's screen holds both streams (the terminal turns "\n"
// into "\r\n"); a redirected report keeps its exact bytes.
struct PromptCase {
    const char* name;
    Input input;
    bool reportToFile;
    const char* screenWhenWaitingEndsWith;  // Input::Terminal only
    const char* screenAfterKey;             // Input::Terminal only
    bool promptOnStandardError;             // pipes only: standard error read on its own
};

const PromptCase promptCases[] = {
    // The report on the terminal: the prompt's line ends after the key, so a
    // shell's prompt starts on a line of its own.
    {"ReportOnTheTerminal", Input::Terminal, false, "\r\n\r\nPress any key to exit...", "\r\n", false},
    // The report in a file, the key from the terminal: the same prompt on the
    // screen through standard error, its line ended after the key.
    {"ReportInAFileKeyFromTheTerminal", Input::Terminal, true, "Press any key to exit...", "\r\n", false},
    // Nothing at a terminal: standard error gets no prompt.
    {"ReportAndKeyThroughPipes", Input::KeyWhenAsked, false, "", "", false},
};

void PrintTo(const PromptCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosingPrompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(ClosingPrompt, ShowsWhereThePersonLooksAndKeepsTheReportsBytes) {
    const PromptCase& c = GetParam();
    TempDir dir;
    writeSample(dir);
    testproc::Launch launch = toolLaunch(dir, {}, c.input);
    if (c.reportToFile) {
        dir.write("report.txt", "");
        launch.stdoutPath = dir.file("report.txt");
    }

    const testproc::Outcome run = testproc::runToEnd(launch, kRunLimit);

    ASSERT_FALSE(run.timedOut) << testproc::describe(run);
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << testproc::describe(run);
    ASSERT_TRUE(run.waitedForKey);
    const std::string expectedReport = reportRun({&referenceRow(), &referenceRow(), &referenceRow()});
    if (c.reportToFile) {
        EXPECT_EQ(testproc::readFile(dir.file("report.txt")), expectedReport) << "the report file's bytes changed";
    } else if (c.input != Input::Terminal) {
        EXPECT_EQ(run.out, expectedReport) << "the redirected report's bytes changed";
    }
    if (c.input == Input::Terminal) {
        const std::string& waiting = run.outWhenWaiting;
        const std::string ending = c.screenWhenWaitingEndsWith;
        EXPECT_TRUE(waiting.size() >= ending.size() &&
                    waiting.compare(waiting.size() - ending.size(), ending.size(), ending) == 0)
            << "the screen did not end with the prompt while waiting:\n"
            << waiting.substr(waiting.size() > 300 ? waiting.size() - 300 : 0);
        EXPECT_EQ(run.out.substr(waiting.size()), c.screenAfterKey);
    } else {
        EXPECT_EQ(run.err.find("Press any key") != std::string::npos, c.promptOnStandardError) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosingPrompt, ::testing::ValuesIn(promptCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
