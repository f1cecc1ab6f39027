// kernelsweep --sanitize as a user runs it, on Oclgrind: kernels of our own
// with a fault that a CPU device forgives (an undersized local array, a
// missing barrier, scratch memory shared between work-groups) found at their
// source lines, correct kernels (the samples, local memory behind a barrier)
// passing, a kernel the simulator cannot run reported as not simulated, and
// the roads that end before any simulation. The simulator does about 10 to 20
// items a second here, so the launches are small: two work-groups of 64, the
// second one partial, across the Cache's end.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_process.h"
#include "kernel_sources.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using testproc::Launch;
using testproc::Outcome;

// Items 12300..12369 of the generated Cache of 12345 Items at local 64.
const std::vector<std::string> kSmallLaunch = {"--count", "70"};

std::string sanitizeKernel(const std::string& name) {
    return testproc::readFile(std::string(SANITIZE_KERNELS_DIR) + "/" + name + ".cl");
}

// The sample's helpers, then each named kernel of sanitize_kernels/ as a kernel of that name.
std::string sourceOf(const std::vector<std::string>& kernels) {
    std::string source = sweeptest::sampleHelpers();
    for (const std::string& name : kernels) {
        std::string kernel = sanitizeKernel(name);
        const std::string declaration = "kernel void Init1(";
        const std::size_t at = kernel.find(declaration);
        if (at != std::string::npos) kernel.replace(at, declaration.size(), "kernel void " + name + "(");
        source += "\n" + kernel;
    }
    return source;
}

// The line number (from 1) of the first line holding text after the kernel's declaration.
unsigned lineOf(const std::string& source, const std::string& kernel, const std::string& text) {
    const std::size_t declaration = source.find("kernel void " + kernel + "(");
    const std::size_t at = source.find(text, declaration);
    if (declaration == std::string::npos || at == std::string::npos) return 0;
    unsigned line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line += source[i] == '\n' ? 1 : 0;
    return line;
}

Outcome sanitize(const std::vector<std::string>& args, const testproc::Environment& env = {},
                 testproc::Input input = testproc::Input::AtEnd) {
    Launch launch;
    launch.argv = {KERNELSWEEP, "--sanitize"};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = env;
    launch.input = input;
    return testproc::runToEnd(launch, std::chrono::seconds(600));
}

using testproc::contains;
using testproc::lines;
using testproc::linesStarting;
using testproc::lastOf;
using testproc::screenLines;

const nlohmann::json& runOf(const nlohmann::json& document, const std::string& kernel) {
    for (const nlohmann::json& run : document.at("runs"))
        if (run.at("kernel") == kernel) return run;
    static const nlohmann::json none;
    ADD_FAILURE() << "no run of " << kernel;
    return none;
}

const nlohmann::json* findingOf(const nlohmann::json& run, const std::string& kind, unsigned line) {
    for (const nlohmann::json& finding : run.at("findings"))
        if (finding.at("kind") == kind && finding.at("line") == line) return &finding;
    return nullptr;
}

// A fault the simulator must report: its kind at the line holding `at`, and
// for a race the other side's line, holding `against`.
struct Fault {
    const char* kernel;
    const char* kind;
    const char* at;
    const char* against;  // null unless a race
};

const Fault kFaults[] = {
    {"local_array_undersized", "invalid-write-local", "staged[lid * ITEM_WORDS + w] = mix[w];", nullptr},
    {"local_array_undersized", "index-out-of-bounds", "staged[lid * ITEM_WORDS + w] = mix[w];", nullptr},
    {"missing_barrier", "data-race-read-write-local", "staged[lid * ITEM_WORDS + w] = mix[w];",
     "result[groupFirst * ITEM_WORDS + k] = staged[k];"},
    {"scratch_between_groups", "data-race-write-write-global", "mine[w] = mix[w];", "mine[w] = mix[w];"},
    {"scratch_between_groups", "data-race-read-write-global", "mine[w] = mix[w];",
     "result[i * ITEM_WORDS + w] = mine[w];"},
    // Reported for the work-group, not for a work-item.
    {"spare_items_before_barrier", "barrier-divergence", "barrier(CLK_LOCAL_MEM_FENCE);", nullptr},
};

TEST(Sanitize, FindsEachFaultAtItsSourceLinesAndPassesTheCorrectKernel) {
    testproc::TempDir dir;
    const std::vector<std::string> kernels = {"local_staging", "local_array_undersized", "missing_barrier",
                                              "scratch_between_groups", "spare_items_before_barrier"};
    const std::string source = sourceOf(kernels);
    dir.write("staged.cl", source);
    std::vector<std::string> args = {"-s", dir.file("staged.cl"), "--json", dir.file("out.json"), "--html",
                                     dir.file("page.html")};
    for (const std::string& kernel : kernels) {
        args.push_back("-k");
        args.push_back(kernel);
    }
    args.insert(args.end(), kSmallLaunch.begin(), kSmallLaunch.end());
    const Outcome outcome = sanitize(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_FALSE(contains(outcome.out, "input.cl")) << outcome.out;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    EXPECT_EQ(document.at("verdict"), "fail");
    // The page lists the findings under their source lines, one row a line.
    const std::string page = testproc::readFile(dir.file("page.html"));
    ASSERT_TRUE(contains(page, "<h2>Findings by source line</h2>")) << page;
    const auto pageRow = [&page](unsigned line) {
        const std::size_t at = page.find("<tr data-line=\"" + std::to_string(line) + "\">");
        return at == std::string::npos ? std::string() : page.substr(at, page.find("</tr>", at) - at);
    };

    const nlohmann::json& clean = runOf(document, "local_staging");
    EXPECT_EQ(clean.at("verdict"), "pass");
    EXPECT_TRUE(clean.at("findings").empty()) << clean.at("findings").dump(1);
    EXPECT_EQ(clean.at("matching"), 70);
    EXPECT_FALSE(contains(page, "local_staging on ")) << "a row for the kernel without findings";

    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(std::string(fault.kernel) + " " + fault.kind);
        const nlohmann::json& run = runOf(document, fault.kernel);
        EXPECT_EQ(run.at("verdict"), "fail");
        const unsigned line = lineOf(source, fault.kernel, fault.at);
        ASSERT_GT(line, 0u);
        const nlohmann::json* finding = findingOf(run, fault.kind, line);
        ASSERT_NE(finding, nullptr) << run.at("findings").dump(1);
        EXPECT_EQ(finding->at("file"), "staged.cl");
        EXPECT_EQ(finding->at("source"), fault.at);
        EXPECT_GT(finding->at("count").get<unsigned>(), 0u);
        EXPECT_GT(finding->at("column").get<unsigned>(), 0u);
        // A work-item's report names its global, local and group ids; a work-group's its group.
        EXPECT_EQ(finding->at("work_item").at("group").size(), 3u);
        EXPECT_EQ(finding->at("work_item").contains("global"), std::string(fault.kind) != "barrier-divergence");
        EXPECT_TRUE(contains(outcome.out, std::string(fault.kind) + " staged.cl:" + std::to_string(line) + ":"))
            << outcome.out;
        const std::string row = pageRow(line);
        EXPECT_TRUE(contains(row, "<td>staged.cl:" + std::to_string(line) + "</td>")) << row;
        EXPECT_TRUE(contains(row, fault.kind)) << row;
        EXPECT_TRUE(contains(row, std::string(fault.kernel) + " on ")) << row;
        if (fault.against == nullptr) {
            EXPECT_FALSE(finding->contains("second"));
            continue;
        }
        ASSERT_TRUE(finding->contains("second"));
        const nlohmann::json& second = finding->at("second");
        EXPECT_EQ(second.at("line"), lineOf(source, fault.kernel, fault.against));
        EXPECT_EQ(second.at("source"), fault.against);
        EXPECT_TRUE(contains(pageRow(second.at("line").get<unsigned>()), fault.kind)) << "the race's other line";
        // Each side names its own work-item; a race takes two.
        EXPECT_NE(second.at("work_item").at("global"), finding->at("work_item").at("global"));
        // The text names the place in the user's file.
        EXPECT_TRUE(contains(outcome.out, std::string(fault.kind) + " staged.cl:" + std::to_string(line) + ":"))
            << outcome.out;
    }
}

// Kernels whose staging runs only on the path AMD's media operations choose:
// the simulator's compiler takes that path and its runtime has none of the
// functions, so the path runs through the prelude; the simulator counts the
// prelude's lines in its reports, and the findings still name the user's.
TEST(Sanitize, AmdPathsRunThroughThePreludeWithFindingsAtTheUsersLines) {
    testproc::TempDir dir;
    const std::vector<std::string> kernels = {"media_ops_staging", "media_ops_staging_undersized"};
    const std::string source = sourceOf(kernels);
    dir.write("amd.cl", source);
    std::vector<std::string> args = {"-s", dir.file("amd.cl"), "--json", dir.file("out.json")};
    for (const std::string& kernel : kernels) {
        args.push_back("-k");
        args.push_back(kernel);
    }
    args.insert(args.end(), kSmallLaunch.begin(), kSmallLaunch.end());
    const Outcome outcome = sanitize(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_EQ(testproc::linesStarting(outcome.out, "AMD paths"),
              std::vector<std::string>{"AMD paths: cl_amd_media_ops emulated (amd_bitalign), with gfx900's macros"})
        << outcome.out;
    EXPECT_TRUE(testproc::linesStarting(outcome.out, "not run here").empty()) << outcome.out;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));

    const nlohmann::json& clean = runOf(document, "media_ops_staging");
    EXPECT_EQ(clean.at("verdict"), "pass") << clean.dump(1);
    EXPECT_TRUE(clean.at("findings").empty()) << clean.at("findings").dump(1);
    EXPECT_EQ(clean.at("matching"), 70);
    EXPECT_EQ(clean.at("amd_macros"), "gfx900");

    const nlohmann::json& faulty = runOf(document, "media_ops_staging_undersized");
    EXPECT_EQ(faulty.at("verdict"), "fail");
    const std::string store = "staged[lid * ITEM_WORDS + w] = amd_bitalign(mix[w], mix[w], 0u);";
    const unsigned line = lineOf(source, "media_ops_staging_undersized", store);
    ASSERT_GT(line, 0u);
    for (const char* kind : {"invalid-write-local", "index-out-of-bounds"}) {
        SCOPED_TRACE(kind);
        const nlohmann::json* finding = findingOf(faulty, kind, line);
        ASSERT_NE(finding, nullptr) << faulty.at("findings").dump(1);
        EXPECT_EQ(finding->at("file"), "amd.cl");
        EXPECT_EQ(finding->at("source"), store);
        EXPECT_TRUE(contains(outcome.out, std::string(kind) + " amd.cl:" + std::to_string(line) + ":")) << outcome.out;
    }
    for (const nlohmann::json& finding : faulty.at("findings"))
        EXPECT_LE(finding.at("line").get<unsigned>(), testproc::lines(source).size()) << finding.dump(1);
}

TEST(Sanitize, SampleKernelsPassAndAGenericAddressSpaceBuildIsSaid) {
    testproc::TempDir dir;
    dir.write("kernels.cl", sweeptest::sampleKernels());
    std::vector<std::string> args = {"-s", dir.file("kernels.cl"), "--json", dir.file("out.json")};
    args.insert(args.end(), kSmallLaunch.begin(), kSmallLaunch.end());
    const Outcome outcome = sanitize(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    EXPECT_EQ(document.at("verdict"), "pass");
    for (const char* kernel : {"Init1", "Init2"}) {
        SCOPED_TRACE(kernel);
        const nlohmann::json& run = runOf(document, kernel);
        EXPECT_EQ(run.at("verdict"), "pass");
        EXPECT_EQ(run.at("matching"), 70);
        EXPECT_TRUE(run.at("findings").empty()) << run.at("findings").dump(1);
        EXPECT_TRUE(run.at("not_simulated").is_null());
    }
    // Both are built unoptimised, and the run says so. Init1 runs so; Init2 passes a private
    // array to a function through the generic address space, which the simulator cannot run:
    // it runs built as OpenCL 1.2, and says so.
    EXPECT_TRUE(contains(outcome.out, "built for the simulator with \"-cl-std=CL2.0 -Werror -cl-opt-disable\""))
        << outcome.out;
    EXPECT_EQ(runOf(document, "Init1").at("simulator_build_options"), "-cl-std=CL2.0 -Werror -cl-opt-disable");
    EXPECT_TRUE(runOf(document, "Init1").at("simulator_build_reason").is_null());
    const nlohmann::json& init2 = runOf(document, "Init2");
    EXPECT_EQ(init2.at("simulator_build_options"), "-cl-std=CL1.2 -Werror -cl-opt-disable");
    EXPECT_TRUE(contains(init2.at("simulator_build_reason").get<std::string>(), "addrspacecast at kernels.cl:"));
    EXPECT_TRUE(contains(outcome.out, "built with \"-cl-std=CL1.2 -Werror -cl-opt-disable\" for the simulator"))
        << outcome.out;
}

TEST(Sanitize, KernelTheSimulatorCannotRunIsNotSimulated) {
    testproc::TempDir dir;
    dir.write("generic.cl", sourceOf({"generic_pointers"}));
    const Outcome outcome = sanitize(
        {"-s", dir.file("generic.cl"), "-k", "generic_pointers", "--count", "2", "--json", dir.file("out.json")});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.out << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "NOT SIMULATED generic_pointers")) << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "PASS")) << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "FAIL")) << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "hint")) << outcome.out;
    EXPECT_FALSE(contains(outcome.err, "simulating")) << "progress without a terminal: " << outcome.err;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    EXPECT_EQ(document.at("verdict"), "not simulated");
    const nlohmann::json& run = runOf(document, "generic_pointers");
    EXPECT_EQ(run.at("verdict"), "not simulated");
    const std::string reason = run.at("not_simulated");
    EXPECT_TRUE(contains(reason, "Unsupported instruction: addrspacecast at generic.cl:")) << reason;
    EXPECT_TRUE(contains(reason, "does not compile")) << reason;
}

// Kernels no build can simulate: their runs are NOT SIMULATED with the
// simulator's own reason, and a stop that is not the generic address space is
// never retried as OpenCL 1.2 (the 1.2 build changes what a pointer without an
// address space means, which only that stop calls for).
TEST(Sanitize, KernelTheSimulatorCannotCreateIsNotSimulatedWithItsReason) {
    testproc::TempDir dir;
    dir.write("undefined.cl",
              "uint helper(uint x);\n"
              "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
              "                  uint itemsToDerive, uint startIndex) {\n"
              "    uint i = (uint)get_global_id(0);\n"
              "    if (i < itemsToDerive) result[i * 16] = helper(cache[i]);\n"
              "}\n"
              "kernel void Init2(global const uint* cache, global uint* result, uint itemCount,\n"
              "                  uint itemsToDerive, uint startIndex) {}\n");
    const Outcome outcome = sanitize({"-s", dir.file("undefined.cl"), "--count", "1", "--json", dir.file("out.json")});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.out << outcome.err;
    EXPECT_FALSE(contains(outcome.err, "CL_INVALID_KERNEL_NAME")) << outcome.err;
    EXPECT_FALSE(contains(outcome.err, "OCLGRIND")) << "the simulator's words on standard error: " << outcome.err;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    const nlohmann::json& init1 = runOf(document, "Init1");
    EXPECT_EQ(init1.at("verdict"), "not simulated");
    const std::string reason = init1.at("not_simulated");
    EXPECT_EQ(reason.rfind("cannot create the kernel: Undefined external function: helper", 0), 0u) << reason;
    EXPECT_FALSE(contains(reason, "CL1.2")) << reason;
    // The other kernel of the program is simulated all the same.
    EXPECT_TRUE(runOf(document, "Init2").at("not_simulated").is_null());
    EXPECT_TRUE(contains(outcome.out, "NOT SIMULATED: 1 of 2 runs could not run on the simulator")) << outcome.out;
}

// What a kernel writes with printf on the simulator, during its launch, reaches
// standard error as a worker's line, as it does on a device that is not
// simulated; the run is judged by its items as ever.
TEST(Sanitize, WhatAKernelPrintsDuringItsLaunchReachesStandardError) {
    testproc::TempDir dir;
    dir.write("printing.cl",
              sweeptest::sampleHelpers() +
                  sweeptest::soundKernel("Init1", "", "    if (i == 1) printf(\"Init1 derived item %u\\n\", startIndex + i);\n"));
    const Outcome outcome = sanitize({"-s", dir.file("printing.cl"), "-k", "Init1", "--start", "500", "--count", "2"});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    EXPECT_EQ(testproc::linesStarting(outcome.err, "kernelsweep: worker: Init1 derived item 501").size(), 1u)
        << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "PASS Init1 ")) << outcome.out;
}

// A local counter that no work-item sets to 0: the uninitialized-value checks
// report the read at its line.
TEST(Sanitize, ALocalCounterNeverZeroedIsReportedAtItsRead) {
    testproc::TempDir dir;
    const std::string source = sourceOf({"local_counter_never_zeroed"});
    dir.write("counter.cl", source);
    const Outcome outcome = sanitize({"-s", dir.file("counter.cl"), "-k", "local_counter_never_zeroed", "--count",
                                      "2", "--json", dir.file("out.json")});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    const nlohmann::json& run = runOf(document, "local_counter_never_zeroed");
    EXPECT_EQ(run.at("verdict"), "fail");
    EXPECT_EQ(run.at("uninitialized_checks"), true);
    const unsigned line = lineOf(source, "local_counter_never_zeroed", "uint slot = atomic_inc(&next);");
    const nlohmann::json* finding = findingOf(run, "uninitialized-value-written-local", line);
    ASSERT_NE(finding, nullptr) << run.at("findings").dump(1);
    EXPECT_EQ(finding->at("access"), "atomic");
    EXPECT_TRUE(contains(outcome.out, "uninitialized-value-written-local counter.cl:" + std::to_string(line) + ":"))
        << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "with simulator findings")) << outcome.out;
}

// Without a range or local size of the user's, each kernel runs at the local
// sizes a battery runs it at: 64 over three work-groups, and one work-group
// of 256 (with the uninitialized-value checks); a kernel that declares its
// size runs both at that size. A local array sized for 64 work-items shows
// only in the wide one.
TEST(Sanitize, DefaultRunsAtTheBatterysLocalSizes) {
    testproc::TempDir dir;
    const std::string source =
        "kernel void staged64(global const uint* cache, global uint* result, uint itemCount,\n"
        "                     uint itemsToDerive, uint startIndex) {\n"
        "    local uint staged[64];\n"
        "    uint lid = (uint)get_local_id(0);\n"
        "    staged[lid] = lid;\n"
        "    barrier(CLK_LOCAL_MEM_FENCE);\n"
        "    uint i = (uint)get_global_id(0);\n"
        "    if (i < itemsToDerive) result[i * 16] = staged[(lid + 1) % get_local_size(0)];\n"
        "}\n"
        "__attribute__((reqd_work_group_size(32, 1, 1)))\n"
        "kernel void declared32(global const uint* cache, global uint* result, uint itemCount,\n"
        "                       uint itemsToDerive, uint startIndex) {}\n";
    dir.write("shapes.cl", source);
    const Outcome outcome = sanitize(
        {"-s", dir.file("shapes.cl"), "-k", "staged64", "-k", "declared32", "--json", dir.file("out.json")});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    struct Shape {
        const char* kernel;
        const char* scenario;
        unsigned local;
        bool uninitialized;
        unsigned items;
    };
    const Shape shapes[] = {{"staged64", "sanitize", 64, false, 150},
                            {"staged64", "sanitize-wide", 256, true, 72},
                            {"declared32", "sanitize", 32, false, 150},
                            {"declared32", "sanitize-wide", 32, true, 72}};
    ASSERT_EQ(document.at("runs").size(), 4u) << document.at("runs").dump(1);
    const unsigned store = 5;  // staged[lid] = lid;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::string(shape.kernel) + " " + shape.scenario);
        const nlohmann::json* found = nullptr;
        for (const nlohmann::json& run : document.at("runs"))
            if (run.at("kernel") == shape.kernel && run.at("scenario") == shape.scenario) found = &run;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->at("local_size"), shape.local);
        EXPECT_EQ(found->at("uninitialized_checks"), shape.uninitialized);
        EXPECT_EQ(found->at("checked"), shape.items);
        const bool overruns = std::string(shape.kernel) == "staged64" && shape.local > 64;
        EXPECT_EQ(findingOf(*found, "invalid-write-local", store) != nullptr, overruns) << found->at("findings").dump(1);
    }
    // Readable in a terminal of 120 columns, the scenarios' purposes, the simulator's build and the
    // sanitize-wide runs' lines included; only the command that repeats a run stands whole, for a shell.
    ASSERT_FALSE(linesStarting(outcome.out, "FAIL staged64 device 0 sanitize-wide").empty()) << outcome.out;
    for (const std::string& line : lines(outcome.out))
        if (line.rfind("  run it alone: ", 0) != 0) {
            EXPECT_LE(line.size(), 120u) << line;
        }
}

TEST(Sanitize, ShowsProgressOnATerminal) {
    testproc::TempDir dir;
    dir.write("generic.cl", sourceOf({"generic_pointers"}));
    const Outcome outcome = sanitize({"-s", dir.file("generic.cl"), "-k", "generic_pointers", "--count", "1"}, {},
                                     testproc::Input::Terminal);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.out, "simulating generic_pointers at local 64 (1 of 1)")) << outcome.out;
}

// Ctrl-C while the last simulated launch runs: that launch finishes and its
// run is reported as checked, yet the sanitize run ends INTERRUPTED in the
// text, the JSON and the page, and the program ends by SIGINT, as a sweep does.
TEST(Sanitize, SigintDuringTheLastLaunchEndsInterruptedBySigint) {
    testproc::TempDir dir;
    // Two kernels that derive the items as the sample's Init1 does; the
    // simulator takes seconds for each launch (10 to 25 items a second). The
    // activity line counts the seconds the second one has been simulated.
    const std::string source =
        sweeptest::sampleHelpers() + sweeptest::soundKernel("First") + sweeptest::soundKernel("Last");
    dir.write("kernels.cl", source);
    Launch launch;
    launch.argv = {KERNELSWEEP, "--sanitize", "-s",     dir.file("kernels.cl"), "-k",     "First",
                   "-k",        "Last",       "--count", "20",                  "--json", dir.file("out.json"),
                   "--html",    dir.file("page.html")};
    launch.input = testproc::Input::Terminal;
    const auto secondLaunchRuns = [](const std::string& out) {
        return contains(out, "simulating Last at local 64 (2 of 2), 1 s");
    };
    launch.signals = {{secondLaunchRuns, SIGINT}};
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(600));
    EXPECT_EQ(outcome.termSignal, SIGINT) << testproc::describe(outcome) << outcome.out;
    const std::vector<std::string> shown = screenLines(outcome.out);
    EXPECT_EQ(std::count(shown.begin(), shown.end(),
                         "kernelsweep: finishing the launch in progress; Ctrl-C again to quit"),
              1)
        << outcome.out;
    const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    EXPECT_EQ(document.at("verdict"), "interrupted");
    // The launch in progress is finished and checked, not thrown away. (Should
    // the launch not have begun yet, its run is never begun, and the verdict
    // is the same.)
    const std::size_t finished = document.at("runs").size();
    ASSERT_GE(finished, 1u);
    ASSERT_LE(finished, 2u);
    for (const nlohmann::json& run : document.at("runs")) {
        EXPECT_EQ(run.at("verdict"), "pass") << run.dump(1);
        EXPECT_EQ(run.at("matching"), 20) << run.dump(1);
    }
    EXPECT_EQ(lastOf(shown), "INTERRUPTED: " + std::to_string(finished) + " of 2 runs finished, 0 failed, " +
                                 std::to_string(20 * finished) + " of " + std::to_string(20 * finished) +
                                 " items match")
        << outcome.out;
    const std::string page = testproc::readFile(dir.file("page.html"));
    EXPECT_TRUE(contains(page, "<h1 class=\"interrupted\">")) << page.substr(0, 2000);
}

struct Road {
    const char* name;
    std::vector<std::string> args;  // after --sanitize; "@" stands for the folder of the test
    testproc::Environment env;
    const char* fileName;  // written with source into the folder, or null
    const char* source;
    std::vector<const char*> errorHolds;  // what standard error holds
};

class SanitizeRoad : public ::testing::TestWithParam<Road> {};

TEST_P(SanitizeRoad, EndsWithStatus2BeforeAnySimulation) {
    const Road& road = GetParam();
    testproc::TempDir dir;
    if (road.fileName != nullptr) dir.write(road.fileName, road.source);
    std::vector<std::string> args;
    for (const std::string& arg : road.args)
        args.push_back(arg.rfind("@/", 0) == 0 ? dir.file(arg.substr(2)) : arg);
    const Outcome outcome = sanitize(args, road.env);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 2) << outcome.out << outcome.err;
    EXPECT_FALSE(contains(outcome.out, "PASS")) << outcome.out;
    for (const char* part : road.errorHolds)
        EXPECT_TRUE(contains(outcome.err, part)) << outcome.err;
    EXPECT_FALSE(contains(outcome.err, "input.cl")) << outcome.err;
}

// Settings at the edge of what is allowed: the simulated device's largest
// work-group, and an empty KERNELSWEEP_OCLGRIND_LIBRARY (as unset: the usual
// places). The kernel writes nothing, so its one item is wrong: the run was
// simulated and checked.
class SanitizeAccepts : public ::testing::TestWithParam<Road> {};

TEST_P(SanitizeAccepts, SimulatesTheRun) {
    const Road& road = GetParam();
    testproc::TempDir dir;
    dir.write(road.fileName, road.source);
    std::vector<std::string> args;
    for (const std::string& arg : road.args)
        args.push_back(arg.rfind("@/", 0) == 0 ? dir.file(arg.substr(2)) : arg);
    const Outcome outcome = sanitize(args, road.env);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "FAIL Init1 device 0 sanitize: 0 of 1 match")) << outcome.out << outcome.err;
}

const char* kWritesNothing =
    "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
    "                  uint itemsToDerive, uint startIndex) {}\n";

INSTANTIATE_TEST_SUITE_P(
    Edges, SanitizeAccepts,
    ::testing::Values(Road{"LargestWorkGroup",
                           {"-s", "@/ok.cl", "-k", "Init1", "--local", "1024", "--count", "1"},
                           {},
                           "ok.cl",
                           kWritesNothing,
                           {}},
                      Road{"EmptyLibraryVariable",
                           {"-s", "@/ok.cl", "-k", "Init1", "--count", "1"},
                           {{"KERNELSWEEP_OCLGRIND_LIBRARY", ""}},
                           "ok.cl",
                           kWritesNothing,
                           {}}),
    [](const ::testing::TestParamInfo<Road>& info) { return info.param.name; });

const char* kBrokenSource =
    "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
    "                  uint itemsToDerive, uint startIndex) { result[0] = undefinedName; }\n";

INSTANTIATE_TEST_SUITE_P(
    BadInput, SanitizeRoad,
    ::testing::Values(Road{"NoOclgrind",
                           {"-s", "@/ok.cl"},
                           {{"KERNELSWEEP_OCLGRIND_LIBRARY", "/nonexistent/liboclgrind-rt-icd.so"}},
                           "ok.cl",
                           "kernel void Init1(global uint* r) {}\n",
                           {"the Debian package oclgrind", "/nonexistent/liboclgrind-rt-icd.so"}},
                      Road{"BuildFailure",
                           {"-s", "@/broken.cl", "-k", "Init1"},
                           {},
                           "broken.cl",
                           kBrokenSource,
                           {"the build failed", "broken.cl:2:", "undefinedName"}},
                      Road{"UnknownKernel",
                           {"-s", "@/broken.cl", "-k", "Nope", "--build-options", "-DundefinedName=1"},
                           {},
                           "broken.cl",
                           kBrokenSource,
                           {"kernel \"Nope\"", "CL_INVALID_KERNEL_NAME"}},
                      Road{
                          "MissingSource", {"-s", "@/missing.cl"}, {}, nullptr, nullptr, {"cannot read", "missing.cl"}},
                      Road{"LocalAboveTheSimulatedDevice",
                           {"-s", "@/ok.cl", "--local", "2048"},
                           {},
                           "ok.cl",
                           "kernel void Init1(global uint* r) {}\n",
                           {"--local: 2048", "1024"}}),
    [](const ::testing::TestParamInfo<Road>& info) { return info.param.name; });

}  // namespace
