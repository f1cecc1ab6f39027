// The command that repeats one run alone: read back by the parser, it runs
// that run's kernel on that device over the same Cache, range and local size,
// with the same build options and time limit, once, and nothing else.

#include "kernelsweep/plan/rerun_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/plan/scenarios.h"

namespace kernelsweep {
namespace {

// Unlike the help test's helper, this one adds no program name: the words passed in already start
// with it, since rerunWords puts it first.
ParsedCommandLine parse(const std::vector<std::string>& words) {
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A sweep command, one of its runs, and the exact words expected to repeat that run.
struct Rerun {
    const char* what;
    std::vector<std::string> args;  // after the program's name
    const char* kernel;
    unsigned device;
    const char* scenario;  // the run's scenario among the sweep's
    // The rerun words, with the program name first.
    std::vector<std::string> expected;
};

class RerunCommand : public ::testing::TestWithParam<Rerun> {};

TEST_P(RerunCommand, RunsThatOneRunAgainAndNothingElse) {
    const Rerun& c = GetParam();
    // This is the same path as kProgram, so the rerun's first word can be checked against it.
    std::vector<std::string> sweepWords = {"build/kernelsweep/kernelsweep"};
    sweepWords.insert(sweepWords.end(), c.args.begin(), c.args.end());
    const ParsedCommandLine sweep = parse(sweepWords);
    ASSERT_EQ(sweep.outcome, ParseOutcome::run) << sweep.text;

    // Builds the rerun from the parsed sweep options and the run's kernel, device index and
    // scenario name.
    const std::vector<std::string> words = rerunWords(sweep.options, c.kernel, c.device, c.scenario);
    EXPECT_EQ(words, c.expected);

    // The rerun must itself parse to a run; the checks below compare it with the sweep field by
    // field.
    const ParsedCommandLine again = parse(words);
    ASSERT_EQ(again.outcome, ParseOutcome::run) << again.text;
    const CommandLine& o = again.options;
    EXPECT_EQ(o.program, "build/kernelsweep/kernelsweep");
    EXPECT_EQ(o.sweep.source, sweep.options.sweep.source);
    // Only the run's kernel is kept, however many kernels the sweep had.
    EXPECT_EQ(o.sweep.kernels, std::vector<std::string>{c.kernel});
    EXPECT_EQ(o.sweep.buildOptions, sweep.options.sweep.buildOptions);
    EXPECT_EQ(o.sweep.selection.platform, sweep.options.sweep.selection.platform);
    EXPECT_EQ(o.sweep.selection.type, sweep.options.sweep.selection.type);
    // The device is the run's index as a number, even where the sweep asked for "all" or for
    // "pthread".
    EXPECT_EQ(o.sweep.selection.device, std::to_string(c.device));
    EXPECT_EQ(o.timeoutSeconds, sweep.options.timeoutSeconds);
    // One pass, even when the sweep repeated five times; the report paths are dropped as well.
    EXPECT_EQ(o.sweep.repeat, 1u);
    EXPECT_FALSE(o.jsonPath);
    EXPECT_FALSE(o.htmlPath);

    // Finds the run's scenario as the sweep planned it. The assert below fails if no planned
    // scenario has that name.
    Scenario original;
    for (const Scenario& scenario : planScenarios(sweep.options))
        if (scenario.name == c.scenario) original = scenario;
    ASSERT_EQ(original.name, c.scenario);
    // The rerun plans that one scenario alone, with the same Cache, range and local size.
    const std::vector<Scenario> repeated = planScenarios(o);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].name, original.name);
    EXPECT_EQ(repeated[0].cache.epoch, original.cache.epoch);
    EXPECT_EQ(repeated[0].cache.items, original.cache.items);
    EXPECT_EQ(repeated[0].start, original.start);
    EXPECT_EQ(repeated[0].count, original.count);
    EXPECT_EQ(repeated[0].localSize, original.localSize);
}

// Every expected rerun begins with this path, the one the sweep was started with.
const std::string kProgram = "build/kernelsweep/kernelsweep";

// Options at their defaults are not repeated, and the words come in a fixed order: source, kernel,
// build options, platform, type, device, scenario, then range, local and timeout. --repeat, --json
// and --html are dropped. Each option is a single "--name=value" word, so a value with spaces such
// as "k dir/my.cl" stays whole. A range run names no scenario and gives its epoch, start, count
// and local instead, leaving a default start out.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, RerunCommand,
    ::testing::Values(
        Rerun{"the default battery, default options left out",
              {},
              "Init2",
              0,
              "wide-launch",
              {kProgram, "--source=kernels.cl", "--kernel=Init2", "--device=0", "--scenario=wide-launch"}},
        Rerun{"every device of another platform and type, passes and reports, other build options",
              {"-s", "k dir/my.cl", "-k", "A", "-k", "B", "-p", "Portable", "-t", "all", "-d", "all", "--repeat", "5",
               "--json", "out.json", "--html", "page.html", "--build-options", "-cl-std=CL1.2 -DX=1", "--timeout",
               "0.3", "--local", "32"},
              "B",
              3,
              "epoch1-across-2^24",
              {kProgram, "--source=k dir/my.cl", "--kernel=B", "--build-options=-cl-std=CL1.2 -DX=1",
               "--platform=Portable", "--type=all", "--device=3", "--scenario=epoch1-across-2^24", "--local=32",
               "--timeout=0.3"}},
        Rerun{"scenarios named: the run's own only",
              {"--scenario", "large-cache", "--scenario", "kernelcheck-launch", "-d", "pthread"},
              "Init1",
              1,
              "kernelcheck-launch",
              {kProgram, "--source=kernels.cl", "--kernel=Init1", "--device=1", "--scenario=kernelcheck-launch"}},
        Rerun{"a range of an epoch's Cache",
              {"--epoch", "7", "--start", "100", "--count", "5000", "--local", "128"},
              "Init1",
              0,
              "range",
              {kProgram, "--source=kernels.cl", "--kernel=Init1", "--device=0", "--epoch=7", "--start=100",
               "--count=5000", "--local=128"}},
        Rerun{"a range of a generated Cache, its start by default",
              {"--cache-items", "999", "--count", "77", "--timeout", "250"},
              "Init2",
              0,
              "range",
              {kProgram, "--source=kernels.cl", "--kernel=Init2", "--device=0", "--cache-items=999", "--count=77",
               "--timeout=250"}}),
    [](const ::testing::TestParamInfo<Rerun>& info) { return "case" + std::to_string(info.index); });

TEST(ResanitizeCommand, RunsTheKernelOnTheSimulatorOverTheSameRange) {
    // The second kernel and --json are in the sweep only to show that the resanitize command drops
    // them.
    const std::vector<std::string> sweepWords = {"ks", "--sanitize", "-s", "a.cl", "-k", "A", "-k", "B",
                                                 "--cache-items", "300", "--local", "16", "--json", "x.json"};
    const ParsedCommandLine sweep = parse(sweepWords);
    ASSERT_EQ(sweep.outcome, ParseOutcome::run) << sweep.text;
    // Keeps the program word "ks" and, after source and kernel, --sanitize, the Cache size and the
    // local size, in that order.
    const std::vector<std::string> words = resanitizeWords(sweep.options, "B");
    EXPECT_EQ(words, (std::vector<std::string>{"ks", "--source=a.cl", "--kernel=B", "--sanitize", "--cache-items=300",
                                               "--local=16"}));
    const ParsedCommandLine again = parse(words);
    ASSERT_EQ(again.outcome, ParseOutcome::run) << again.text;
    EXPECT_TRUE(again.options.sanitize);
    // sanitizeScenario must give the same range and local size from both commands.
    const Scenario original = sanitizeScenario(sweep.options);
    const Scenario repeated = sanitizeScenario(again.options);
    EXPECT_EQ(repeated.cache.items, original.cache.items);
    EXPECT_EQ(repeated.start, original.start);
    EXPECT_EQ(repeated.count, original.count);
    EXPECT_EQ(repeated.localSize, original.localSize);
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// A search run again: --search kept, and its nonces, target, header and
// dataset as given, so that the parser reads back the same search setting.
TEST(SearchRerunCommand, KeepsTheSearchAndItsSetting) {
    // One bare search, and one that sets every search option.
    const std::vector<std::vector<std::string>> sweeps = {
        {"--search", "-s", "my search.cl"},
        {"--search", "--start", "0xFFFFFFFF00000000", "--count", "65536", "--target", "0x0fffffffffffffff",
         "--header", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", "--dataset-items", "2042",
         "--cache-items", "1000", "--local", "256", "--dataset-from", "Init1"},
    };
    for (const std::vector<std::string>& args : sweeps) {
        std::vector<std::string> words = {kProgram};
        words.insert(words.end(), args.begin(), args.end());
        const ParsedCommandLine sweep = parse(words);
        ASSERT_EQ(sweep.outcome, ParseOutcome::run) << sweep.text;
        // Reruns kernel "Search" on device 1 in scenario across-2^32.
        const ParsedCommandLine again = parse(rerunWords(sweep.options, "Search", 1, "across-2^32"));
        ASSERT_EQ(again.outcome, ParseOutcome::run) << again.text;
        const CommandLine& o = again.options;
        EXPECT_TRUE(o.search);
        EXPECT_EQ(o.sweep.source, sweep.options.sweep.source);
        EXPECT_EQ(o.sweep.kernels, std::vector<std::string>{"Search"});
        EXPECT_EQ(o.sweep.selection.device, "1");
        // The search setting must read back unchanged, along with the Cache size and local size.
        const SearchSetting& was = sweep.options.searchSetting;
        const SearchSetting& now = o.searchSetting;
        EXPECT_EQ(now.start, was.start);
        EXPECT_EQ(now.count, was.count);
        EXPECT_EQ(now.target, was.target);
        EXPECT_EQ(now.header, was.header);
        EXPECT_EQ(now.datasetItems, was.datasetItems);
        EXPECT_EQ(now.datasetFrom, was.datasetFrom);
        EXPECT_EQ(o.cacheItems, sweep.options.cacheItems);
        EXPECT_EQ(o.localSize, sweep.options.localSize);
        // The rerun names across-2^32 only when runsBattery holds for the sweep's options;
        // otherwise it names no scenario.
        EXPECT_EQ(o.scenarios, runsBattery(sweep.options) ? std::vector<std::string>{"across-2^32"}
                                                          : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kernelsweep
