/*
 * Builds the text --help prints after the option list: fixed examples, then the battery, then
 * running without a GPU, then the exit statuses. The battery is listed from planScenarios itself
 * rather than written out, so a scenario that is added, renamed, moved or resized shows up here
 * with no edit to this file. Each exit status's number is likewise taken from the constant the
 * program exits with, so the help cannot name a different code.
 */
#include "kernelsweep/plan/help_text.h"

#include "kernelsweep/exit_status.h"
#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/plan/scenarios.h"

namespace kernelsweep {
namespace {

// Two lines per scenario: its name, Cache, inclusive item range and local size, then its purpose
// indented further beneath it.
std::string batteryText() {
    std::string text =
        "The battery (without --start, --count, --cache-items and --epoch): every kernel over each scenario,\n"
        "every item checked against the host:\n";
    // A default CommandLine names no scenarios and sets no --local, so the listing covers the
    // battery at kDefaultLocalSize, the sizes a plain run uses.
    for (const Scenario& scenario : planScenarios(CommandLine{})) {
        // rangeText prints the last item, not the end: start 10265 with count 4161 reads
        // "10265..14425".
        text += "  " + scenario.name + ": " + describeCache(scenario.cache) + ", items " +
                rangeText(scenario.start, scenario.count) + ", local " + std::to_string(scenario.localSize) + "\n";
        text += "      " + scenario.purpose + "\n";
    }
    return text;
}

}  // namespace

std::string helpFooter() {
    std::string text;
    text +=
        "Examples:\n"
        "  kernelsweep                                  the battery over Init1 and Init2 of ./kernels.cl, first AMD "
        "GPU\n"
        "  kernelsweep -s my.cl -k Search -k Init1      another source and other kernels\n"
        "  kernelsweep --epoch 300 --start 0 --count 100000000 --json epoch300.json\n"
        "                                               one range of a real epoch, the result as JSON too\n"
        "  kernelsweep -d all --epoch 500 --start 0 --count 4000000 --repeat 20\n"
        "                                               every GPU of the platform, 20 passes (unstable cards)\n"
        "  kernelsweep --reference --epoch 0 --start 16777180 --count 6\n"
        "                                               the host's items as text, no device at all\n"
        "  kernelsweep --search --reference --start 4294967294 --count 4\n"
        "                                               the host's search of four nonces (zero header), no device\n"
        "  kernelsweep --list                           platforms and devices with their indices\n"
        "  kernelsweep --isa gfx900,gfx1030             registers and occupancy per AMD target, compiled offline\n"
        "  kernelsweep merge results/ --history fleet.db\n"
        "                                               many sweeps' JSON documents as one line per card (see\n"
        "                                               kernelsweep merge --help; kernelsweep history --help)\n"
        "\n";
    // Each block ends in a blank line, so the battery sits apart from the examples above and the
    // no-GPU advice below.
    text += batteryText();
    text +=
        "\n"
        "Without a GPU:\n"
        "  a CPU device of another platform: -p with its name or index (see --list) and -t cpu;\n"
        "  for a demo, the stand-in platform built beside the programs runs the kernels on the CPU:\n"
        "    OCL_ICD_VENDORS=<build>/test_equipment/standin_platform/vendors OCL_ICD_PLATFORM_SORT=none kernelsweep\n"
        "  --reference and --isa use no device at all.\n"
        "\n"
        "Exit status:\n";
    // The statuses are printed in the order the checks escalate: pass, fail, usage, interrupted;
    // only the numbers come from the constants, the meanings are fixed text.
    text += "  " + std::to_string(kExitPass) +
            "    every checked item of every run matches and nothing was written outside\n";
    text += "  " + std::to_string(kExitFail) +
            "    an item differs, something was written outside, or a run failed (refused launch, crash, time limit);\n"
            "       with --strict, also lines an AMD GPU compiles that no check ran (\"not run here\")\n";
    text += "  " + std::to_string(kExitUsage) +
            "    a usage error, an unreadable source, no matching platform or device, a build failure, an\n"
            "       unknown kernel, an OpenCL failure before any run, or an output that could not be written\n";
    text += "  " + std::to_string(kExitInterrupted) +
            "  SIGINT: what was checked is reported (INTERRUPTED); a second SIGINT ends the launches in progress\n"
            "       and still reports the runs that finished, a third ends the program at once (with --search or\n"
            "       --sanitize the second ends it)\n";
    return text;
}

}  // namespace kernelsweep
