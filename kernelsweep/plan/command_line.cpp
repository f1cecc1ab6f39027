/*
 * Parses kernelsweep's command line with CLI11 into a ParsedCommandLine, which carries either text
 * to print, a one-line usage error, or the options. Numeric options are captured as text and
 * converted afterwards, so a rejection can quote what was typed. The steps run in a fixed order
 * and the first failure is the only error: CLI11's parse, an option name taken as a value,
 * leftover arguments, the kernel and --isa lists, numbers, cross-option checks, then --repeat's
 * bound.
 */
#include "kernelsweep/plan/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "kernelsweep/plan/help_text.h"
#include "kernelsweep/plan/option_suggestion.h"
#include "kernelsweep/plan/scenarios.h"
#include "kernelsweep/plan/search_scenarios.h"
#include "kernelsweep/version.h"

namespace kernelsweep {
namespace {

// The texts of the numeric options, kept as typed so that every rejection can
// quote the value and say what was wrong with it.
struct NumberTexts {
    // Each stays empty when its option is not given, which the take functions treat as nothing to
    // do.
    std::optional<std::string> cacheItems, epoch, start, count, local, repeat, timeout, header, target, datasetItems;
};

// Parses the text of option `name` as a whole number at least `minimum`; on
// failure fills `error`.
bool takeWord(const std::optional<std::string>& text, const char* name, std::uint32_t minimum,
              std::optional<std::uint32_t>& target, std::string& error) {
    if (!text) return true;
    std::uint32_t value = 0;
    if (!parseWord(*text, value)) {
        // A failed parse is classified only to word the error. A leading '-' means negative, all
        // digits means too large (parseWord takes at most ten digits), and anything else is not a
        // number. So "-3" is negative, "5000000000" is larger than 4294967295, and "12a" is not a
        // whole number.
        bool negative = !text->empty() && text->front() == '-';
        bool digits = !text->empty() && text->find_first_not_of("0123456789") == std::string::npos;
        error = std::string(name) + ": \"" + *text + "\" is " +
                (negative ? "negative"
                 : digits ? "larger than 4294967295"
                          : "not a whole number");
        return false;
    }
    // Checked after parsing, so "0" for --cache-items (minimum 1) reads "must be at least 1, not
    // 0".
    if (value < minimum) {
        error = std::string(name) + ": must be at least " + std::to_string(minimum) + ", not " + *text;
        return false;
    }
    target = value;
    return true;
}

// The same for a 64-bit number, decimal or hexadecimal after 0x.
bool takeNumber64(const std::optional<std::string>& text, const char* name, std::uint64_t minimum,
                  std::optional<std::uint64_t>& target, std::string& error) {
    if (!text) return true;
    std::uint64_t value = 0;
    if (!parseNumber64(*text, value)) {
        const bool negative = !text->empty() && text->front() == '-';
        // Text counts as hex only with the prefix and at least one character after it, as in
        // parseNumber64. So "0x" alone is not a whole number, and 0x followed by 17 hex digits is
        // larger than 64 bits.
        const bool hex = text->size() > 2 && (text->compare(0, 2, "0x") == 0 || text->compare(0, 2, "0X") == 0);
        const bool digits = !text->empty() && text->find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789",
                                                                      hex ? 2 : 0) == std::string::npos;
        error = std::string(name) + ": \"" + *text + "\" is " +
                (negative ? "negative"
                 : digits ? "larger than 18446744073709551615 (64 bits)"
                          : "not a whole number (decimal, or hexadecimal after 0x)");
        return false;
    }
    if (value < minimum) {
        error = std::string(name) + ": must be at least " + std::to_string(minimum) + ", not " + *text;
        return false;
    }
    target = value;
    return true;
}

// --header: exactly 64 hex digits, the header's 32 bytes in order.
bool takeHeader(const std::optional<std::string>& text, std::array<std::uint8_t, 32>& header, std::string& error) {
    if (!text) return true;
    // Length and digits are checked first, so each stoul below sees exactly two hex digits and
    // cannot throw.
    if (text->size() != 64 || text->find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        error = "--header: \"" + *text + "\" is not 64 hex digits (the header's 32 bytes)";
        return false;
    }
    // Byte i comes from characters 2i and 2i+1: a text starting "00ff" gives header[0] = 0x00 and
    // header[1] = 0xff.
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = static_cast<std::uint8_t>(std::stoul(text->substr(2 * i, 2), nullptr, 16));
    return true;
}

bool takeSeconds(const std::optional<std::string>& text, double& seconds, std::string& error) {
    if (!text) return true;
    const char* begin = text->c_str();
    char* end = nullptr;
    // errno is cleared first because strtod only sets it on a range error.
    errno = 0;
    double value = std::strtod(begin, &end);
    // Only digits and dots are allowed, on top of strtod consuming the whole text. So a sign, an
    // exponent, "inf" and "nan" are refused, and "." alone consumes nothing and fails the end
    // check.
    bool wellFormed = !text->empty() && end == begin + text->size() && errno == 0 && std::isfinite(value) &&
                      text->find_first_not_of("0123456789.") == std::string::npos;
    // The range is above 0 and at most a week, 7 * 24 * 3600 = 604800 seconds: "0" is refused and
    // "1.5" is accepted.
    if (!wellFormed || value <= 0 || value > 7 * 24 * 3600.0) {
        error = "--timeout: \"" + *text + "\" is not a number of seconds above 0 and at most 604800";
        return false;
    }
    seconds = value;
    return true;
}

// A way of running other than the sweep, and the options it reads. The sweep
// reads every option but these modes; a mode reads only its list, and any
// other option given beside it would be silently ignored, so it is refused.
struct Mode {
    const char* option;
    bool (*chosen)(const CommandLine&);
    const char* does;
    // The long names of the options the mode reads besides its own; an empty list means it reads
    // none.
    std::vector<std::string> reads;
};

// Order matters because refusedBesideMode stops at the first mode chosen. "--search --reference"
// must come before "--reference"; otherwise a search reference would be judged by --reference's
// list and refuse --header.
const Mode kModes[] = {
    {"--list", [](const CommandLine& o) { return o.list; }, "lists every platform and device", {}},
    {"--search --reference",
     [](const CommandLine& o) { return o.search && o.reference; },
     "prints the host's search of a nonce range as text, with no device",
     {"--header", "--target", "--start", "--count", "--cache-items", "--dataset-items", "--epoch"}},
    {"--reference",
     [](const CommandLine& o) { return o.reference; },
     "prints the host's items as text, with no device",
     {"--cache-items", "--epoch", "--start", "--count"}},
    {"--isa",
     [](const CommandLine& o) { return !o.isaTargets.empty(); },
     "compiles offline, with no device",
     {"--source", "--kernel", "--build-options", "--local", "--json", "--html", "--search"}},
    {"--sanitize",
     [](const CommandLine& o) { return o.sanitize; },
     "runs each kernel on Oclgrind's simulated device only",
     {"--source", "--kernel", "--build-options", "--cache-items", "--epoch", "--start", "--count", "--local",
      "--repeat", "--json", "--html", "--timeout", "--search"}},
};

// "--a, --b and --c".
std::string optionList(const std::vector<std::string>& names) {
    // "--a", "--b", "--c" gives "--a, --b and --c". One name stands alone, and none gives an empty
    // text.
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// The first option of given (long names, in command-line order) that the
// chosen mode does not read, named beside the mode; empty when none.
std::string refusedBesideMode(const CommandLine& options, const std::vector<std::string>& given) {
    for (const Mode& mode : kModes) {
        if (!mode.chosen(options)) continue;
        // A mode of two options (--search --reference) is named by both.
        const std::string modeOptions = std::string(" ") + mode.option + " ";
        for (const std::string& name : given) {
            // The mode's own options and those on its reads list are skipped. The first remaining
            // one, in the order typed, is the one refused.
            if (modeOptions.find(" " + name + " ") != std::string::npos) continue;
            if (std::find(mode.reads.begin(), mode.reads.end(), name) != mode.reads.end()) continue;
            return name + " and " + mode.option + ": " + mode.option + " " + mode.does + "; it reads " +
                   (mode.reads.empty() ? "no other option" : "only " + optionList(mode.reads));
        }
        return {};  // the first mode chosen rules
    }
    return {};
}

// Each --scenario names a battery scenario; a misspelt one is answered with
// the nearest name and every name.
std::string checkScenarioNames(const CommandLine& options) {
    std::vector<std::string> names;
    // The names come from the battery the run would use: the search battery with --search,
    // otherwise the dataset-item scenarios planned from default options.
    if (options.search) {
        for (const SearchScenario& scenario : searchBattery()) names.push_back(scenario.name);
    } else {
        for (const Scenario& scenario : planScenarios(CommandLine{})) names.push_back(scenario.name);
    }
    for (const std::string& typed : options.scenarios) {
        // Only the first unknown name is reported, with the nearest known one when nearestName
        // finds any.
        if (std::find(names.begin(), names.end(), typed) != names.end()) continue;
        const std::string nearest = nearestName(typed, names);
        return "--scenario: \"" + typed + "\" is no scenario of the battery" +
               (nearest.empty() ? "" : "; did you mean " + nearest + "?") + " (the scenarios: " + optionList(names) +
               ")";
    }
    return {};
}

// The checks of what --search reads; an empty text when all is well.
std::string checkSearch(const CommandLine& options, const std::vector<std::string>& given) {
    if (!options.search) {
        // Without --search, the first of these four found in this list is named, not the first
        // typed.
        for (const char* name : {"--header", "--target", "--dataset-items", "--dataset-from"}) {
            if (std::find(given.begin(), given.end(), name) != given.end())
                return std::string(name) + ": only with --search (it sets the search's input)";
        }
        return {};
    }
    const SearchSetting& search = options.searchSetting;
    if (search.datasetItems && options.epoch)
        return "--dataset-items and --epoch: an epoch's dataset has the epoch's own size";
    // Odd counts are refused because pages hold two items; takeWord has already refused anything
    // below 2.
    if (search.datasetItems && *search.datasetItems % 2 != 0)
        return "--dataset-items: " + std::to_string(*search.datasetItems) +
               " is odd; the search reads the dataset in pages of two items";
    const std::uint64_t start = search.start.value_or(0);
    const std::uint64_t count = search.count.value_or(kDefaultReferenceCount);
    // Written as count - 1 > max - start so that nothing overflows; the last nonce is start +
    // count - 1. With start = max - 9, count 10 ends on max and passes, while count 11 is refused.
    // A typed --count is at least 1, so count - 1 cannot wrap.
    if (count - 1 > ~std::uint64_t{0} - start)
        return "--start/--count: the range " + std::to_string(start) + " + " + std::to_string(count) +
               " goes beyond nonce 18446744073709551615";
    return {};
}

// Every check across options; returns an empty text when all is well.
std::string checkCombination(const CommandLine& options, const std::vector<std::string>& given) {
    // These checks run in this order, and the first failure is the only one reported.
    if (options.cacheItems && options.epoch) return "--cache-items and --epoch: choose one Cache";
    if (options.epoch && *options.epoch > kMaxEpoch)
        return "--epoch: " + std::to_string(*options.epoch) + " is outside 0.." + std::to_string(kMaxEpoch);
    if (std::string refused = checkSearch(options, given); !refused.empty()) return refused;
    // With --search the range was parsed into searchSetting, so these stay empty and only the
    // default count is checked here.
    std::uint64_t start = options.start.value_or(0);
    std::uint64_t count = options.count.value_or(options.reference  ? kDefaultReferenceCount
                                                 : options.sanitize ? kSanitizeCount
                                                                    : kDefaultRangeCount);
    // Both values fit in 32 bits, so the sum cannot overflow 64. The range may end exactly at item
    // 4294967295: start 4294967290 with count 6 passes, and count 7 is refused.
    if (start + count > (std::uint64_t{1} << 32))
        return "--start/--count: the range " + std::to_string(start) + " + " + std::to_string(count) +
               " goes beyond item 4294967295";
    // Mode pairs are refused here first, so the message is a plain "choose one" rather than
    // refusedBesideMode's list of what the first mode reads.
    if (options.list && options.reference) return "--list and --reference: choose one";
    if (!options.isaTargets.empty() && (options.list || options.reference))
        return std::string("--isa and ") + (options.list ? "--list" : "--reference") + ": choose one";
    if (std::string refused = refusedBesideMode(options, given); !refused.empty()) return refused;
    if (!options.scenarios.empty()) {
        // The first of the four, in the order typed, is the one named.
        for (const std::string& name : given)
            if (name == "--start" || name == "--count" || name == "--cache-items" || name == "--epoch")
                return "--scenario and " + name + ": --scenario picks scenarios of the battery, " + name +
                       " runs one range of your own instead of the battery";
        if (std::string unknown = checkScenarioNames(options); !unknown.empty()) return unknown;
    }
    if (options.jsonPath && options.jsonPath->empty()) return "--json: the file name is empty";
    if (options.htmlPath && options.htmlPath->empty()) return "--html: the file name is empty";
    // "-" is accepted for --json, whose help reads it as standard output, but refused for --html.
    if (options.htmlPath && *options.htmlPath == "-")
        return "--html: the page goes to a file, not to standard output (\"-\")";
    if (options.sweep.source.empty()) return "--source: the file name is empty";
    for (const std::string& kernel : options.sweep.kernels)
        if (kernel.empty()) return "--kernel: a kernel name is empty";
    if (options.sweep.selection.platform.empty()) return "--platform: the text is empty";
    if (options.sweep.selection.device.empty()) return "--device: the text is empty";
    return {};
}

// --repeat's bound; beside the modes without a sweep it is refused with every option they do not read.
std::string checkRepeat(std::uint32_t repeat) {
    // The minimum of 1 was already enforced by takeWord; only the upper bound is checked here.
    if (repeat > kMaxRepeat)
        return "--repeat: " + std::to_string(repeat) + " is more than the " + std::to_string(kMaxRepeat) +
               " passes a sweep makes";
    return {};
}

}  // namespace

bool parseNumber64(const std::string& text, std::uint64_t& value) {
    // The prefix counts only with text after it, so "0x" alone is taken as decimal text and fails
    // on the 'x'.
    const bool hex = text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0);
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return false;
    std::uint64_t parsed = 0;
    const unsigned base = hex ? 16 : 10;
    for (char c : digits) {
        // c | 0x20 lowers 'A'-'F' to 'a'-'f', so both cases give 10 to 15. The characters were
        // already checked to be digits of the base.
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        // Refuses, before multiplying, any step where parsed * base + digit would pass 2^64 - 1.
        // In decimal, 1844674407370955161 may take a last digit of 5 to reach
        // 18446744073709551615, but not 6.
        if (parsed > (~std::uint64_t{0} - digit) / base) return false;
        parsed = parsed * base + digit;
    }
    value = parsed;
    return true;
}

bool parseWord(const std::string& text, std::uint32_t& value) {
    // At most ten digits keeps strtoull far inside unsigned long long, so only the 32-bit bound
    // below can fail. Leading zeros count toward the ten.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (parsed > 0xFFFFFFFFull) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

namespace {

// The error for the first argument no option took: a mistyped option with the
// nearest one, or a word where kernelsweep takes none.
std::string unexpectedArgument(const std::string& argument, const CLI::App& app) {
    // A lone "-", or anything not starting with '-', is a stray word rather than an option.
    if (argument.size() < 2 || argument[0] != '-') {
        return "\"" + argument + "\": kernelsweep takes no arguments without an option (a source is -s FILE)";
    }
    // Anything from '=' on is cut off, so "--jsn=out.json" is matched as "--jsn".
    const std::string typed = argument.substr(0, argument.find('='));
    std::vector<std::string> names;
    // Every long and short spelling of every option is a candidate, so a mistyped short option
    // gets an answer too.
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    const std::string nearest = nearestOption(typed, names);
    return typed + ": no such option" + (nearest.empty() ? "" : "; did you mean " + nearest + "?");
}

// CLI11 gives an option the arguments it needs even when they look like
// options, so "--json -s kernels.cl" would write the report to a file named
// "-s" and leave "kernels.cl" over. An option name taken as a value is
// therefore a missing value; returns that error, or empty.
std::string optionTakenAsValue(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    // Walks the options in the order typed. Flags (type size 0) take no value and are skipped.
    for (const CLI::Option* option : app.parse_order()) {
        if (option->get_type_size() == 0) continue;
        for (const std::string& value : option->results()) {
            // A value written as name=x is compared by its name part. In "--json -s kernels.cl",
            // --json's value "-s" matches and gives "--json: FILE is missing", worded with the
            // type name the option was given when added.
            const std::string typed = value.substr(0, value.find('='));
            if (std::find(names.begin(), names.end(), typed) == names.end()) continue;
            const std::string what = option->get_type_name();
            return "--" + option->get_lnames().front() + ": " + what + " is missing (\"" + value +
                   "\" is an option, not a " + what + ")";
        }
    }
    return {};
}

}  // namespace

bool runsBattery(const CommandLine& options) {
    // True only when none of the range, Cache or dataset-size options was given, in either the
    // 32-bit or the search form.
    const SearchSetting& search = options.searchSetting;
    return !options.start && !options.count && !options.cacheItems && !options.epoch && !search.start &&
           !search.count && !search.datasetItems;
}

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    CommandLine& options = parsed.options;
    NumberTexts numbers;
    std::vector<std::string> kernels;

    CLI::App app{
        "Runs OpenCL dataset-item kernels over many ranges, launch shapes, Caches and devices, and checks every "
        "item against the host's reference.",
        "kernelsweep"};
    app.set_version_flag("--version", std::string("kernelsweep ") + kVersion);
    // Lets help show each bound variable's value before parsing as that option's default.
    app.option_defaults()->always_capture_default();
    // Each value shown by what it is (FILE, N, SECONDS), never CLI11's TEXT.
    app.add_option("-s,--source", options.sweep.source, "OpenCL C source file")->type_name("FILE");
    // type_size(1) with allow_extra_args(false) makes each --kernel take one name. So "-k A B"
    // leaves B over, to be refused as a stray word; more kernels need -k again.
    app.add_option("-k,--kernel", kernels, "Kernel to run (repeatable; default Init1 and Init2)")
        ->type_name("NAME")
        ->default_str("")
        ->type_size(1)
        ->allow_extra_args(false);
    app.add_option("--build-options", options.sweep.buildOptions, "Options for the OpenCL C compiler")
        ->type_name("TEXT");
    app.add_option("-p,--platform", options.sweep.selection.platform,
                   "Platform: an index, or text its name contains (any case)")
        ->type_name("INDEX|TEXT");
    app.add_option("-d,--device", options.sweep.selection.device,
                   "Device: an index among the platform's devices of the type, text in its name, or all")
        ->type_name("INDEX|TEXT|all");
    app.add_option("-t,--type", options.sweep.selection.type, "Device type")
        ->type_name("TYPE")
        ->check(CLI::IsMember({"gpu", "cpu", "accelerator", "all"}));
    app.add_flag("--list", options.list, "List platforms and devices, then exit");
    app.add_option("--cache-items", numbers.cacheItems, "Generated Cache (kernelcheck's generator) of N Items")
        ->type_name("N");
    app.add_option("--epoch", numbers.epoch, "The real Cache of epoch E (0 to " + std::to_string(kMaxEpoch) + ")")
        ->type_name("E");
    app.add_option("--start", numbers.start,
                   "First dataset item (with --search: first nonce) of one range instead of the battery")
        ->type_name("S");
    app.add_option("--count", numbers.count,
                   "Items (with --search: nonces) in that range (default 4096; 64 with --reference)")
        ->type_name("N");
    app.add_option("--local", numbers.local, "Work-group size (default 64)")->type_name("L");
    app.add_option("--scenario", options.scenarios,
                   "Run only this scenario of the battery (repeatable; the names are listed below)")
        ->type_name("NAME")
        ->default_str("")
        ->type_size(1)
        ->allow_extra_args(false);
    app.add_option("--repeat", numbers.repeat, "Run everything R times")->type_name("R");
    app.add_flag("--reference", options.reference,
                 "Print the host's items of the range, one line each, and use no device");
    app.add_option("--json", parsed.options.jsonPath, "Write the whole result as JSON to FILE (- for standard output)")
        ->type_name("FILE");
    app.add_option("--html", parsed.options.htmlPath,
                   "Write the result as one self-contained HTML page with pictures to FILE")
        ->type_name("FILE");
    app.add_option("--timeout", numbers.timeout, "Time limit per launch, in seconds (default 120)")
        ->type_name("SECONDS");
    app.add_flag("--search", options.search,
                 "The kernels are Search kernels: nonces searched over a dataset at a target");
    app.add_option("--header", numbers.header, "The search's 32-byte header as 64 hex digits (default all zero)")
        ->type_name("HEX");
    app.add_option("--target", numbers.target,
                   "Search target (decimal or 0x hex): hash's first 8 bytes, big-endian, at most T solve")
        ->type_name("T");
    app.add_option("--dataset-items", numbers.datasetItems,
                   "Derive the search's dataset of M items (even) from the Cache (default " +
                       std::to_string(kDefaultSearchDatasetItems) + ")")
        ->type_name("M");
    app.add_flag("--strict", options.strict,
                 "Exit 1 when lines an AMD GPU compiles were run by no check (\"not run here\")");
    app.add_option("--dataset-from", options.searchSetting.datasetFrom,
                   "With --search: kernel K builds the dataset on the device; the host checks it")
        ->type_name("K");
    app.add_flag("--sanitize", options.sanitize,
                 "Each kernel on Oclgrind's simulated device at local 64 and 256, memory and race checks");
    std::optional<std::string> isa;
    app.add_option("--isa", isa,
                   "AMD GPU targets (comma-separated, or list): registers and occupancy, compiled offline")
        ->type_name("TARGETS");
    app.footer(helpFooter());
    // Unknown arguments are collected and explained below, with the option meant when one is close.
    app.allow_extras();

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.outcome = ParseOutcome::printAndExit;
        parsed.text = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        parsed.outcome = ParseOutcome::printAndExit;
        parsed.text = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.outcome = ParseOutcome::usageError;
        parsed.text = error.what();
        parsed.helpExplains = true;
        return parsed;
    }
    // Checked before leftover arguments: in "--json -s kernels.cl" the leftover kernels.cl is only
    // a symptom, and the missing value is what gets reported.
    if (std::string missing = optionTakenAsValue(app); !missing.empty()) {
        parsed.outcome = ParseOutcome::usageError;
        parsed.text = missing;
        parsed.helpExplains = true;
        return parsed;
    }
    if (!app.remaining().empty()) {
        parsed.outcome = ParseOutcome::usageError;
        parsed.text = unexpectedArgument(app.remaining().front(), app);
        parsed.helpExplains = true;
        return parsed;
    }
    if (argc > 0 && argv[0] != nullptr && *argv[0] != '\0') options.program = argv[0];
    if (!kernels.empty()) {
        options.sweep.kernels = kernels;
        options.kernelsGiven = true;
    } else if (options.search) {
        options.sweep.kernels = {"Search"};  // a search kernel's name in the contract
    }
    if (isa) {
        std::string target;
        // Runs one past the end, so the end of the text closes the last target just as a comma
        // does. Any empty piece fails, so "a,,b", "a,", ",a" and an empty --isa are refused, while
        // "x,y" gives two targets.
        for (std::size_t at = 0; at <= isa->size(); ++at) {
            if (at < isa->size() && (*isa)[at] != ',') {
                target += (*isa)[at];
                continue;
            }
            if (target.empty()) {
                parsed.outcome = ParseOutcome::usageError;
                parsed.text = "--isa: an empty target in \"" + *isa + "\"";
                return parsed;
            }
            options.isaTargets.push_back(target);
            target.clear();
        }
    }

    std::string error;
    std::optional<std::uint32_t> repeat;
    // With --search, --start and --count are nonces of 64 bits.
    SearchSetting& search = options.searchSetting;
    const bool nonces = options.search;
    // && stops at the first failure, so error holds the first bad option's message in this order,
    // and later texts stay unparsed. With --search, --start and --count go into searchSetting as
    // 64-bit nonces, and options.start and options.count stay empty.
    bool numbersOk = takeWord(numbers.cacheItems, "--cache-items", 1, options.cacheItems, error) &&
                     takeWord(numbers.epoch, "--epoch", 0, options.epoch, error) &&
                     (nonces ? takeNumber64(numbers.start, "--start", 0, search.start, error)
                             : takeWord(numbers.start, "--start", 0, options.start, error)) &&
                     (nonces ? takeNumber64(numbers.count, "--count", 1, search.count, error)
                             : takeWord(numbers.count, "--count", 1, options.count, error)) &&
                     takeHeader(numbers.header, search.header, error) &&
                     takeNumber64(numbers.target, "--target", 0, search.target, error) &&
                     takeWord(numbers.datasetItems, "--dataset-items", 2, search.datasetItems, error) &&
                     takeWord(numbers.local, "--local", 1, options.localSize, error) &&
                     takeWord(numbers.repeat, "--repeat", 1, repeat, error) &&
                     takeSeconds(numbers.timeout, options.timeoutSeconds, error);
    // The options given, by their long names, in the order typed.
    std::vector<std::string> given;
    // parse_order lists an option once per occurrence. Only its first position is kept, under its
    // first long name, so refusals follow the order typed.
    for (const CLI::Option* option : app.parse_order()) {
        const std::string name = "--" + option->get_lnames().front();
        if (std::find(given.begin(), given.end(), name) == given.end()) given.push_back(name);
    }
    // Cross-option checks run only when every number parsed; otherwise error already holds that
    // number's message.
    if (numbersOk) error = checkCombination(options, given);
    if (error.empty() && repeat) error = checkRepeat(*repeat);
    if (!error.empty()) {
        parsed.outcome = ParseOutcome::usageError;
        parsed.text = error;
        return parsed;
    }
    // sweep.repeat keeps its default unless --repeat was given.
    if (repeat) options.sweep.repeat = *repeat;
    return parsed;
}

}  // namespace kernelsweep
