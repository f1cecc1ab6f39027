// The command line: defaults, values taken, and every rejection naming its option.

#include "kernelsweep/plan/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kernelsweep {
namespace {

// Prepends the program name as argv[0] and passes pointers into args, which outlives the call
// because it is this function's own copy.
ParsedCommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "kernelsweep");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, DefaultsRunTheBatteryOnTheFirstAmdGpu) {
    ParsedCommandLine parsed = parse({});
    // parsed.text is printed on failure, so an unexpected usage error shows its cause in the log.
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    const CommandLine& o = parsed.options;
    EXPECT_EQ(o.sweep.source, "kernels.cl");
    EXPECT_EQ(o.sweep.kernels, (std::vector<std::string>{"Init1", "Init2"}));
    EXPECT_EQ(o.sweep.buildOptions, "-cl-std=CL2.0 -Werror");
    // Platform, device and type are kept as the strings given or defaulted, not resolved to a
    // device here.
    EXPECT_EQ(o.sweep.selection.platform, "amd");
    EXPECT_EQ(o.sweep.selection.device, "0");
    EXPECT_EQ(o.sweep.selection.type, "gpu");
    EXPECT_EQ(o.sweep.repeat, 1u);
    EXPECT_EQ(o.timeoutSeconds, 120.0);
    // Local size and JSON path are optional and stay unset by default.
    EXPECT_FALSE(o.localSize);
    EXPECT_FALSE(o.jsonPath);
    // No range or cache option is given, so the scenario battery runs.
    EXPECT_TRUE(runsBattery(o));
}

TEST(CommandLine, TakesEveryValue) {
    // -k twice collects both kernels in order; --start 4294967295 with --count 1 is the last item
    // alone, and --json - is kept as given.
    ParsedCommandLine parsed =
        parse({"-s",      "my.cl",      "-k",        "A",   "--kernel", "B",   "--build-options", "-cl-std=CL1.2",
               "-p",      "1",          "-d",        "all", "-t",       "cpu", "--epoch",         "2047",
               "--start", "4294967295", "--count",   "1",   "--local",  "256", "--repeat",        "3",
               "--json",  "-",          "--timeout", "0.5"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    const CommandLine& o = parsed.options;
    EXPECT_EQ(o.sweep.source, "my.cl");
    EXPECT_EQ(o.sweep.kernels, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(o.sweep.buildOptions, "-cl-std=CL1.2");
    EXPECT_EQ(o.sweep.selection.platform, "1");
    EXPECT_EQ(o.sweep.selection.device, "all");
    EXPECT_EQ(o.sweep.selection.type, "cpu");
    EXPECT_EQ(o.epoch, 2047u);
    EXPECT_EQ(o.start, 4294967295u);
    EXPECT_EQ(o.count, 1u);
    EXPECT_EQ(o.localSize, 256u);
    EXPECT_EQ(o.sweep.repeat, 3u);
    // --json - is taken here, while --html - is refused among the BadInput cases.
    EXPECT_EQ(o.jsonPath, "-");
    EXPECT_EQ(o.timeoutSeconds, 0.5);
    EXPECT_FALSE(runsBattery(o));
}

TEST(CommandLine, AnyOfTheRangeOrCacheOptionsReplacesTheBattery) {
    // Each option alone is enough, even a zero start or epoch, so its presence decides, not its
    // value.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--start", "0"}, {"--count", "5"}, {"--cache-items", "100"}, {"--epoch", "0"}}) {
        ParsedCommandLine parsed = parse(args);
        // args[0] names the failing option in the message.
        ASSERT_EQ(parsed.outcome, ParseOutcome::run) << args[0] << ": " << parsed.text;
        EXPECT_FALSE(runsBattery(parsed.options)) << args[0];
    }
    // Local size, repeat and device choice leave the battery in place.
    ParsedCommandLine onlyLocal = parse({"--local", "32", "--repeat", "2", "-d", "all"});
    ASSERT_EQ(onlyLocal.outcome, ParseOutcome::run);
    EXPECT_TRUE(runsBattery(onlyLocal.options));
}

TEST(CommandLine, RepeatUpToItsLimit) {
    // 10000 is the largest repeat taken; 10001 is refused among the BadInput cases.
    for (const char* passes : {"1", "2", "10000"}) {
        ParsedCommandLine parsed = parse({"--repeat", passes});
        ASSERT_EQ(parsed.outcome, ParseOutcome::run) << passes << ": " << parsed.text;
        // to_string gives the repeat back as the same decimal text it was parsed from.
        EXPECT_EQ(std::to_string(parsed.options.sweep.repeat), passes);
    }
}

TEST(CommandLine, HelpAndVersionArePrintedNotRun) {
    ParsedCommandLine help = parse({"--help"});
    // printAndExit means the caller prints the text instead of running.
    EXPECT_EQ(help.outcome, ParseOutcome::printAndExit);
    // Every listed option must appear somewhere in the help text.
    for (const char* option :
         {"--source", "--kernel", "--platform", "--device", "--type", "--list", "--cache-items", "--epoch", "--start",
          "--count", "--local", "--repeat", "--reference", "--json", "--timeout", "--version"})
        EXPECT_NE(help.text.find(option), std::string::npos) << option;

    ParsedCommandLine version = parse({"--version"});
    EXPECT_EQ(version.outcome, ParseOutcome::printAndExit);
    // rfind at position 0 is a starts-with test; the size check below then demands more than the
    // bare name and a newline.
    EXPECT_EQ(version.text.rfind("kernelsweep ", 0), 0u) << version.text;
    EXPECT_GT(version.text.size(), std::string("kernelsweep \n").size());
}

// One refused command line and a fragment its message must contain.
struct Rejection {
    std::vector<std::string> args;
    const char* named;  // text the one-line message must hold
};

class CommandLineRejects : public ::testing::TestWithParam<Rejection> {};

// Every Rejection below runs through here: the outcome must be usageError, the fragment present,
// and the message one line.
TEST_P(CommandLineRejects, WithOneLineNamingTheOption) {
    ParsedCommandLine parsed = parse(GetParam().args);
    EXPECT_EQ(parsed.outcome, ParseOutcome::usageError);
    EXPECT_NE(parsed.text.find(GetParam().named), std::string::npos) << parsed.text;
    EXPECT_EQ(parsed.text.find('\n'), std::string::npos) << parsed.text;
}

// Boundaries worked out: items end at 4294967295, so start 4294967295 allows one item and a count
// of 2 goes beyond it; start 4294963201 with the default 4096 would end at 4294967296. A sign
// makes a value negative, and a fraction or an empty string is not whole. Repeat runs 1..10000 and
// epoch 0..2047. --start 0x10 is refused here although --search reads hex. An option word where a
// value is due counts as a missing value, and an unknown scenario gets the nearest name plus the
// full list.
INSTANTIATE_TEST_SUITE_P(
    BadInput, CommandLineRejects,
    ::testing::Values(
        Rejection{{"--count", "abc"}, "--count: \"abc\" is not a whole number"},
        Rejection{{"--count", "0"}, "--count: must be at least 1"},
        Rejection{{"--count", "-5"}, "--count: \"-5\" is negative"}, Rejection{{"--count", "1.5"}, "--count"},
        Rejection{{"--count", ""}, "--count"}, Rejection{{"--count", "4294967296"}, "larger than 4294967295"},
        Rejection{{"--start", "0x10"}, "--start"}, Rejection{{"--local", "0"}, "--local"},
        Rejection{{"--repeat", "0"}, "--repeat: must be at least 1"},
        Rejection{{"--repeat", "10001"}, "--repeat: 10001 is more than the 10000 passes"},
        Rejection{{"--repeat", "2", "--reference"}, "--repeat and --reference"},
        Rejection{{"--reference", "--repeat", "1"}, "--repeat and --reference"},
        Rejection{{"--repeat", "3", "--isa", "gfx900"}, "--repeat and --isa"},
        Rejection{{"--cache-items", "0"}, "--cache-items"},
        Rejection{{"--epoch", "2048"}, "--epoch: 2048 is outside 0..2047"}, Rejection{{"--epoch", "-1"}, "--epoch"},
        Rejection{{"--epoch", "1", "--cache-items", "5"}, "choose one Cache"},
        Rejection{{"--start", "4294967295", "--count", "2"}, "beyond item 4294967295"},
        // A start alone takes the default count of 4096, which must still fit.
        Rejection{{"--start", "4294963201"}, "--start/--count"}, Rejection{{"--timeout", "0"}, "--timeout"},
        Rejection{{"--timeout", "-1"}, "--timeout"}, Rejection{{"--timeout", "nan"}, "--timeout"},
        Rejection{{"--type", "fpga"}, "--type"}, Rejection{{"--bogus"}, "--bogus"}, Rejection{{"stray"}, "stray"},
        Rejection{{"--list", "--reference"}, "--list and --reference"},
        Rejection{{"--reference", "--json", "out.json"}, "--json"}, Rejection{{"--json", ""}, "--json"},
        Rejection{{"--html", "-"}, "--html: the page goes to a file, not to standard output"},
        Rejection{{"--html", ""}, "--html: the file name is empty"},
        Rejection{{"--reference", "--html", "page.html"}, "--html"}, Rejection{{"-k", ""}, "--kernel"},
        Rejection{{"-p", ""}, "--platform"}, Rejection{{"--count"}, "--count"},
        // An option where a value belongs is a missing value, not the value.
        Rejection{{"--json", "-s", "kernels.cl"}, "--json: FILE is missing (\"-s\" is an option, not a FILE)"},
        Rejection{{"--html", "--json=out.json"}, "--html: FILE is missing (\"--json=out.json\" is an option"},
        Rejection{{"-k", "--local", "64"}, "--kernel: NAME is missing (\"--local\" is an option"},
        // A scenario name that is not the battery's gets the nearest name and every name.
        Rejection{{"--scenario", "wide-lanch"},
                  "--scenario: \"wide-lanch\" is no scenario of the battery; did you mean wide-launch? (the "
                  "scenarios: kernelcheck-launch, across-cache-end, epoch0-tail, large-cache, small-cache, "
                  "epoch1-across-2^24, up-to-2^32, wide-launch and non-uniform-launch)"},
        Rejection{{"--scenario", "epoch1"}, "did you mean epoch1-across-2^24?"},
        Rejection{{"--scenario", "kernelcheck-launch", "--scenario", "range"},
                  "\"range\" is no scenario of the battery (the scenarios: kernelcheck-launch, "},
        Rejection{{"--scenario", ""}, "\"\" is no scenario of the battery (the scenarios: "},
        // Scenarios of the battery and a range of one's own exclude each other.
        Rejection{{"--scenario", "wide-launch", "--count", "5"}, "--scenario and --count: "},
        Rejection{{"--epoch", "3", "--scenario", "wide-launch"}, "--scenario and --epoch: "},
        Rejection{{"--sanitize", "--scenario", "wide-launch"}, "--scenario and --sanitize: "}));

// --list, --reference, --isa and --sanitize each read a few options; any other option
// beside them would be ignored, so it is refused naming both options.
TEST(CommandLine, ModesRefuseEveryOptionTheyDoNotRead) {
    // Every option of an ordinary run, each with a value where it needs one, so only the mode can
    // be what refuses it.
    const std::vector<std::vector<std::string>> everyOption = {
        {"-s", "a.cl"},
        {"-k", "A"},
        {"--build-options", "-w"},
        {"-p", "1"},
        {"-d", "all"},
        {"-t", "cpu"},
        {"--cache-items", "100"},
        {"--epoch", "1"},
        {"--start", "5"},
        {"--count", "10"},
        {"--local", "32"},
        {"--repeat", "2"},
        {"--json", "out.json"},
        {"--html", "page.html"},
        {"--timeout", "5"},
        {"--strict"},
    };
    // mode.reads lists the options a mode takes; named is how the refusal spells the mode, two
    // words for --search --reference.
    const struct {
        std::vector<std::string> mode;
        std::vector<std::string> reads;  // the options given with it that are taken
        std::string named;               // how the refusal names the mode
    } modes[] = {
        {{"--list"}, {}, "--list"},
        {{"--reference"}, {"--cache-items", "--epoch", "--start", "--count"}, "--reference"},
        {{"--search", "--reference"}, {"--cache-items", "--epoch", "--start", "--count"}, "--search --reference"},
        {{"--isa", "gfx900"}, {"-s", "-k", "--build-options", "--local", "--json", "--html"}, "--isa"},
        // --sanitize runs on its simulated device only: the device choice is refused.
        {{"--sanitize"},
         {"-s", "-k", "--build-options", "--cache-items", "--epoch", "--start", "--count", "--local", "--repeat",
          "--json", "--html", "--timeout"},
         "--sanitize"},
    };
    // Each option is placed before the mode's own arguments, and an option the mode reads must
    // then parse to a run.
    for (const auto& mode : modes) {
        for (const std::vector<std::string>& option : everyOption) {
            // The trace names both mode and option, since this one test covers every pairing.
            SCOPED_TRACE(mode.mode[0] + " " + option[0]);
            std::vector<std::string> args = option;
            args.insert(args.end(), mode.mode.begin(), mode.mode.end());
            const ParsedCommandLine parsed = parse(args);
            const bool read = std::find(mode.reads.begin(), mode.reads.end(), option[0]) != mode.reads.end();
            if (read) {
                EXPECT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
                continue;
            }
            // Any other option is refused, naming the option first and the mode after " and ".
            EXPECT_EQ(parsed.outcome, ParseOutcome::usageError);
            // The option by its long name (the short ones' long names start with their letter), then the mode.
            const std::string longName = option[0].size() == 2 ? "--" + option[0].substr(1) : option[0];
            EXPECT_EQ(parsed.text.rfind(longName, 0), 0u) << parsed.text;
            EXPECT_NE(parsed.text.find(" and " + mode.named + ": "), std::string::npos) << parsed.text;
        }
    }
}

// --sanitize beside another mode is refused naming both.
INSTANTIATE_TEST_SUITE_P(SanitizeBeside, CommandLineRejects,
                         ::testing::Values(Rejection{{"--sanitize", "--isa", "gfx900"}, "--sanitize and --isa"},
                                           Rejection{{"--sanitize", "--reference"}, "--sanitize and --reference"},
                                           Rejection{{"--sanitize", "--list"}, "--sanitize and --list"},
                                           Rejection{{"-t", "gpu", "--sanitize"}, "--type and --sanitize"},
                                           // Its default count of 150 must fit after a start, too.
                                           Rejection{{"--sanitize", "--start", "4294967200"}, "--start/--count"}));

TEST(CommandLine, SanitizeTakesTheRangeOptions) {
    // The range options, local size and a kernel are taken beside --sanitize, while -t gpu is
    // refused with it.
    ParsedCommandLine parsed = parse({"--sanitize", "--start", "5", "--count", "9", "--local", "16", "-k", "A"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    EXPECT_TRUE(parsed.options.sanitize);
    EXPECT_EQ(parsed.options.sweep.kernels, (std::vector<std::string>{"A"}));
    // sanitize stays off unless given.
    EXPECT_FALSE(parse({}).options.sanitize);
}

TEST(CommandLine, IsaTargetsAndWhetherKernelsWereNamed) {
    // Targets are split at commas and kept in order; an empty entry at either end or an empty list
    // is refused, as is --list beside --isa.
    ParsedCommandLine parsed = parse({"--isa", "gfx900,gfx1030"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    EXPECT_EQ(parsed.options.isaTargets, (std::vector<std::string>{"gfx900", "gfx1030"}));
    EXPECT_FALSE(parsed.options.kernelsGiven) << "the report then covers every kernel of the source";
    // list is kept as a target name like any other, and kernelsGiven records whether -k appeared.
    parsed = parse({"--isa", "list", "-k", "Init2"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    EXPECT_EQ(parsed.options.isaTargets, std::vector<std::string>{"list"});
    EXPECT_TRUE(parsed.options.kernelsGiven);
    // The last argument is printed on failure to tell the cases apart.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--isa", "gfx900,"}, {"--isa", ",gfx900"}, {"--isa", ""}, {"--isa", "gfx900", "--list"}}) {
        parsed = parse(bad);
        EXPECT_EQ(parsed.outcome, ParseOutcome::usageError) << bad.back();
        EXPECT_NE(parsed.text.find("--isa"), std::string::npos) << parsed.text;
    }
}

TEST(CommandLine, RangeMayEndExactlyAtTheLastItem) {
    // 4294963200 plus the default 4096 items ends exactly at 4294967295, one item below the point
    // where 4294963201 is refused.
    ParsedCommandLine parsed = parse({"--start", "4294963200"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    // --reference from 4294967232 leaves exactly 64 items up to 4294967295.
    ParsedCommandLine reference = parse({"--reference", "--start", "4294967232"});
    EXPECT_EQ(reference.outcome, ParseOutcome::run) << reference.text;
}

// With --search, --start and --count are 64-bit nonces, in decimal or 0x hex
// like the target; the header's 64 hex digits are its bytes in order.
TEST(SearchCommandLine, TakesNoncesOf64BitsAHeaderATargetAndADatasetSize) {
    // The hex digits come in either case; each pair becomes one byte, in order, as the array below
    // spells out.
    const std::string header = "00112233445566778899aAbBcCdDeEfF0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    ParsedCommandLine parsed =
        parse({"--search", "--reference", "--header", header, "--start", "18446744073709551615", "--count", "1",
               "--target", "0xFFFFffff00000001", "--dataset-items", "1000", "--cache-items", "99"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    const SearchSetting& search = parsed.options.searchSetting;
    EXPECT_TRUE(parsed.options.search);
    EXPECT_EQ(search.start, 18446744073709551615ull);
    EXPECT_EQ(search.count, 1u);
    EXPECT_EQ(search.target, 0xFFFFFFFF00000001ull);
    EXPECT_EQ(search.datasetItems, 1000u);
    // The search range lives in searchSetting, so the item options stay unset.
    EXPECT_FALSE(parsed.options.start) << "the item range stays unset";
    const std::array<std::uint8_t, 32> bytes = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                                0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x0F, 0x1E, 0x2D, 0x3C, 0x4B, 0x5A,
                                                0x69, 0x78, 0x87, 0x96, 0xA5, 0xB4, 0xC3, 0xD2, 0xE1, 0xF0};
    // Compared as 32 bytes, so byte order is checked as well as the values.
    EXPECT_EQ(search.header, bytes);
    // A search replaces the battery just as an item range does.
    EXPECT_FALSE(runsBattery(parsed.options));

    // Here the target is decimal and the start is hex, the reverse of the case above.
    parsed = parse({"--search", "--reference", "--target", "18446744073709551615", "--start", "0x10"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    EXPECT_EQ(parsed.options.searchSetting.target, 18446744073709551615ull);
    // Hex 0x10 reads as 16, the same prefix that --start refuses without --search.
    EXPECT_EQ(parsed.options.searchSetting.start, 16u);
    EXPECT_EQ(parsed.options.searchSetting.header, (std::array<std::uint8_t, 32>{})) << "the default header";
    // The default count of 64 ends exactly at the last nonce.
    EXPECT_EQ(parse({"--search", "--reference", "--start", "18446744073709551552"}).outcome, ParseOutcome::run);
    // The kind comes from --search, not from a kernel's name.
    parsed = parse({"-k", "Search"});
    ASSERT_EQ(parsed.outcome, ParseOutcome::run) << parsed.text;
    // A kernel named Search does not switch on the search kind.
    EXPECT_FALSE(parsed.options.search);
}

// --search names its kernel Search unless -k says otherwise, runs the search
// battery's scenarios by name, and goes with --sanitize and --isa.
TEST(SearchCommandLine, KernelsScenariosAndTheModesThatTakeSearchKernels) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> kernels;
    };
    // Without -k the search kernel is Search, also beside --sanitize, --isa and search scenarios;
    // names given with -k replace it.
    const std::vector<Case> cases = {
        {{"--search"}, {"Search"}},
        {{"--search", "-k", "Mine", "-k", "Theirs"}, {"Mine", "Theirs"}},
        {{"--search", "--sanitize"}, {"Search"}},
        {{"--search", "--isa", "gfx900"}, {"Search"}},
        {{"--search", "--scenario", "across-2^32", "--scenario", "prime-pages"}, {"Search"}},
        {{"-k", "Search"}, {"Search"}},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = parse(c.args);
        ASSERT_EQ(parsed.outcome, ParseOutcome::run) << c.args.front() << ": " << parsed.text;
        EXPECT_EQ(parsed.options.sweep.kernels, c.kernels);
    }
    // A name of the item battery is no search scenario, and the other way round.
    EXPECT_EQ(parse({"--search", "--scenario", "wide-launch"}).outcome, ParseOutcome::usageError);
    // prime-pages is a search scenario and is refused for the item battery, just as wide-launch is
    // refused for a search.
    EXPECT_EQ(parse({"--scenario", "prime-pages"}).outcome, ParseOutcome::usageError);
}

// Search boundaries: 18446744073709551552 plus the default 64 nonces ends exactly at
// 18446744073709551615, so 18446744073709551553 is refused. A header must be exactly 64 hex
// digits, with a 0x prefix counting as non-hex. A target of 2^64 is refused in both decimal and
// hex. The dataset size must be even and at least 2, and it excludes --epoch. Header, target and
// dataset size need --search, and search reference mode refuses local size, kernels and JSON.
INSTANTIATE_TEST_SUITE_P(
    SearchBadInput, CommandLineRejects,
    ::testing::Values(
        Rejection{{"--search", "--reference", "--header", std::string(63, 'a')}, "is not 64 hex digits"},
        Rejection{{"--search", "--reference", "--header", std::string(65, 'a')}, "is not 64 hex digits"},
        Rejection{{"--search", "--reference", "--header", std::string(63, 'a') + "g"}, "--header"},
        Rejection{{"--search", "--reference", "--header", "0x" + std::string(62, 'a')}, "--header"},
        Rejection{{"--search", "--reference", "--target", "abc"}, "--target: \"abc\" is not a whole number"},
        Rejection{{"--search", "--reference", "--target", "0x"}, "--target: \"0x\" is not a whole number"},
        Rejection{{"--search", "--reference", "--target", "-1"}, "--target: \"-1\" is negative"},
        Rejection{{"--search", "--reference", "--target", "18446744073709551616"}, "larger than 18446744073709551615"},
        Rejection{{"--search", "--reference", "--target", "0x10000000000000000"}, "larger than 18446744073709551615"},
        Rejection{{"--search", "--reference", "--start", "1e3"}, "--start: \"1e3\" is not a whole number"},
        Rejection{{"--search", "--reference", "--count", "99999999999999999999"}, "--count"},
        Rejection{{"--search", "--reference", "--count", "0"}, "--count: must be at least 1"},
        Rejection{{"--search", "--reference", "--start", "18446744073709551615", "--count", "2"},
                  "goes beyond nonce 18446744073709551615"},
        Rejection{{"--search", "--reference", "--start", "18446744073709551553"}, "--start/--count"},
        Rejection{{"--search", "--reference", "--dataset-items", "1001"}, "--dataset-items: 1001 is odd"},
        Rejection{{"--search", "--reference", "--dataset-items", "0"}, "--dataset-items: must be at least 2"},
        Rejection{{"--search", "--reference", "--dataset-items", "8", "--epoch", "0"}, "--dataset-items and --epoch"},
        Rejection{{"--header", std::string(64, '0')}, "--header: only with --search"},
        Rejection{{"--reference", "--target", "5"}, "--target: only with --search"},
        Rejection{{"--dataset-items", "8"}, "--dataset-items: only with --search"},
        Rejection{{"--search", "--reference", "--local", "64"}, "--local and --search --reference"},
        Rejection{{"--search", "--reference", "-k", "Search"}, "--kernel and --search --reference"},
        Rejection{{"--json", "-", "--search", "--reference"}, "--json and --search --reference"}));

}  // namespace
}  // namespace kernelsweep
