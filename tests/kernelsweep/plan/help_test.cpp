// --help and the errors that point at it: values shown as what they are, the
// text after the options, and a mistyped option answered with the one meant.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/plan/option_suggestion.h"
#include "kernelsweep/plan/scenarios.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

// Prepends the program name as argv[0]. The c_str pointers are taken only after the insert,
// because inserting into args may move its strings and leave earlier pointers dangling.
ParsedCommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kernelsweep");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Every test reads the same --help text, and the parse must end in printAndExit rather than a run
// or an error.
std::string help() {
    ParsedCommandLine parsed = parse({"--help"});
    EXPECT_EQ(parsed.outcome, ParseOutcome::printAndExit);
    return parsed.text;
}

using testproc::contains;

TEST(Help, ShowsEachValueAsWhatItIs) {
    const std::string text = help();
    // Each option must show its value under its own name, followed by a space, as in "--count N ".
    // The -s option instead shows its default, kernels.cl.
    for (const char* shown : {"--count N ", "--start S ", "--epoch E ", "--cache-items N ", "--local L ", "--repeat R ",
                              "--timeout SECONDS ", "--json FILE ", "-s,--source FILE=kernels.cl", "-k,--kernel NAME "})
        EXPECT_TRUE(contains(text, shown)) << shown << "\n" << text;
    // No option may show an empty-list default.
    EXPECT_FALSE(contains(text, " TEXT=[]")) << text;
    // Numeric options must not fall back to the generic TEXT placeholder.
    for (const char* numeric : {"--count", "--start", "--epoch", "--cache-items", "--local", "--repeat", "--timeout"})
        EXPECT_FALSE(contains(text, std::string(numeric) + " TEXT")) << numeric;
}

TEST(Help, HasExamplesTheBatteryRunningWithoutAGpuAndExitStatuses) {
    const std::string text = help();
    // Exit statuses 0, 1, 2 and 130 each sit on their own indented line.
    for (const char* part : {"Examples:\n  kernelsweep ", "\nWithout a GPU:\n", "-t cpu",
                             "OCL_ICD_VENDORS=", "--reference and --isa use no device", "\nExit status:\n  0 ",
                             "\n  1 ", "\n  2 ", "\n  130 "})
        EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    // The battery as the plan has it, every scenario named.
    for (const Scenario& scenario : planScenarios(CommandLine{}))
        EXPECT_TRUE(contains(text, "\n  " + scenario.name + ": ")) << scenario.name << "\n" << text;
}

TEST(Help, LinesFitInATerminalOf120Columns) {
    std::istringstream lines(help());
    // Every line except the description must be 120 characters or fewer.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Runs OpenCL", 0) == 0) continue;  // the description, wrapped by the terminal
        EXPECT_LE(line.size(), 120u) << line;
    }
}

// Which errors point at --help: those about the command line's shape, which it
// explains; a refused value's error says itself what is allowed.
struct HelpPointer {
    std::vector<std::string> args;
    const char* message;  // the error text: exactly, or how it starts for a refused value
    // Says whether the error should point at --help. It also chooses between an exact match of
    // message and a prefix match.
    bool helpExplains;
};

class UsageErrors : public ::testing::TestWithParam<HelpPointer> {};

// Errors that point at help must match exactly. For a refused value only the start is checked,
// since its tail states what is allowed.
TEST_P(UsageErrors, PointAtHelpOnlyForWhatItExplains) {
    const ParsedCommandLine parsed = parse(GetParam().args);
    ASSERT_EQ(parsed.outcome, ParseOutcome::usageError);
    if (GetParam().helpExplains) {
        EXPECT_EQ(parsed.text, GetParam().message);
    } else {
        EXPECT_EQ(parsed.text.rfind(GetParam().message, 0), 0u) << parsed.text;
    }
    EXPECT_EQ(parsed.helpExplains, GetParam().helpExplains);
}

// A mistyped option gets a suggestion whether its value follows as a separate word or after "=",
// and "-count" with one dash is still matched to --count. A stray word also points at help. A
// conflict and a bad number do not point at help.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrors,
    ::testing::Values(HelpPointer{{"--cout", "100"}, "--cout: no such option; did you mean --count?", true},
                      HelpPointer{{"--cout=100"}, "--cout: no such option; did you mean --count?", true},
                      HelpPointer{{"--refrence"}, "--refrence: no such option; did you mean --reference?", true},
                      HelpPointer{{"--ref"}, "--ref: no such option; did you mean --reference?", true},
                      HelpPointer{{"-count", "5"}, "-count: no such option; did you mean --count?", true},
                      HelpPointer{{"--frobnicate"}, "--frobnicate: no such option", true},
                      HelpPointer{{"-x"}, "-x: no such option", true},
                      HelpPointer{{"--count", "5", "my.cl"},
                                  "\"my.cl\": kernelsweep takes no arguments without an option (a source is -s FILE)",
                                  true},
                      HelpPointer{{"--reference", "--json", "out.json"}, "--json and --reference: ", false},
                      HelpPointer{{"--count", "x"}, "--count: \"x\" is not a whole number", false}));

struct Suggestion {
    const char* typed;
    const char* expected;  // empty: nothing close enough
};

class NearestOption : public ::testing::TestWithParam<Suggestion> {};

TEST_P(NearestOption, IsTheOneMeantOrNone) {
    // These are the candidates the suggester picks from in these cases.
    const std::vector<std::string> options = {"--count", "--cache-items", "--local",  "--list", "--json",
                                              "--isa",   "--reference",   "--repeat", "-s",     "-k"};
    EXPECT_EQ(nearestOption(GetParam().typed, options), GetParam().expected);
}

// "--re" gets nothing even though two options begin with it, and "-z" gets nothing. "--lis" and
// "--refer" are completed, and swapped letters such as "--conut" are corrected.
INSTANTIATE_TEST_SUITE_P(Typos, NearestOption,
                         ::testing::Values(Suggestion{"--cout", "--count"}, Suggestion{"--conut", "--count"},
                                           Suggestion{"--lcoal", "--local"}, Suggestion{"--jsno", "--json"},
                                           Suggestion{"--refer", "--reference"}, Suggestion{"--re", ""},
                                           Suggestion{"--lis", "--list"}, Suggestion{"--frobnicate", ""},
                                           Suggestion{"-z", ""}, Suggestion{"--repaet", "--repeat"}));

}  // namespace
}  // namespace kernelsweep
