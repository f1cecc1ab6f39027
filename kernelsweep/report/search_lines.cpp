/*
 * Formats the text report's lines for a search sweep: the setting at the start, each scenario,
 * each dataset a kernel built, and each run with its faults, findings, hints and pass rates. It
 * also formats late hints and the closing verdicts. verificationText and hashText also feed the
 * JSON document, so both reports word them alike. listLine lays out every fault list the same way
 * within kTerminalColumns. Each function returns whole lines ending in newlines, or nothing when
 * it has nothing to say.
 */
#include "kernelsweep/report/search_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kernelsweep/format/hex_text.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/format/rate_text.h"
#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/report/amd_paths_report.h"
#include "kernelsweep/report/text_report.h"

namespace kernelsweep {
namespace {

std::string plural(std::uint64_t count, const std::string& one, const std::string& many) {
    // plural(1, "entry", "entries") gives "1 entry"; plural(0, ...) gives "0 entries".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "  missed 3 solutions: nonce 1000 hash ..., nonce 2000 hash ..., 1 more":
// the first `listed` entries and how many more, broken between entries where
// the line would pass the terminal's width, the rest indented further.
template <typename List, typename Describe>
std::string listLine(const std::string& head, std::uint64_t total, const List& list, std::size_t listed,
                     Describe describe) {
    // A list with nothing in it gives no line at all, not even its head.
    if (total == 0) return "";
    std::vector<std::string> parts;
    for (const auto& entry : list) {
        if (parts.size() == listed) break;
        parts.push_back(describe(entry));
    }
    // total may exceed the entries the tally names: a total of 5 with 3 named and listed 2 gives
    // two entries and "3 more".
    if (total > parts.size()) parts.push_back(std::to_string(total - parts.size()) + " more");
    std::string text, line = "  " + head + ":";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string part = parts[i] + (i + 1 < parts.size() ? "," : "");
        // A part is never split: one longer than the width still goes whole onto a line of its own
        // after the indent.
        if (line.size() + 1 + part.size() > kTerminalColumns) {
            text += line + "\n";
            line = "    " + part;
        } else {
            line += " " + part;
        }
    }
    return text + line + "\n";
}

std::string hex64(std::uint64_t value) {
    char text[24];
    // Always sixteen hex digits after 0x, with zeros in front: 255 gives 0x00000000000000ff.
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string nonceCountText(std::uint64_t count) {
    // Powers of two from 1024 up read as exponents: 1048576 gives "2^20", while 512 and 1000 stay
    // as plain numbers. count & (count - 1) is zero only for a power of two, so the loop below
    // ends.
    if (count >= 1024 && (count & (count - 1)) == 0) {
        int exponent = 0;
        while ((std::uint64_t{1} << exponent) != count) ++exponent;
        return "2^" + std::to_string(exponent);
    }
    return std::to_string(count);
}

std::string hashText(const FinalHash& hash) {
    return hexText(hash);
}

std::string verificationText(const SearchTally& t) {
    // With 2^20 searched, 2 reported and every nonce checked, this gives "2^20 nonces searched;
    // all 2 reported solutions verified; completeness checked on every nonce".
    std::string text = nonceCountText(t.searched) + " nonces searched; ";
    if (t.reported == 0)
        text += "no solution reported";
    else
        text += (t.reported == 1 ? "the 1 reported solution" : "all " + std::to_string(t.reported) + " reported solutions") +
                " verified";
    if (t.falseCount > 0) text += ", " + std::to_string(t.falseCount) + " false";
    text += "; completeness checked on ";
    text += t.everyNonceVerified ? std::string("every nonce") : nonceCountText(t.verifiedNonces) + " nonces";
    return text;
}

std::string hashRateText(double hashesPerSecond, double boundHashesPerSecond, bool cpuDevice) {
    auto rate = [](double value) {
        const std::string figure = siFigure(value);
        // A figure ending in a letter carries a prefix, so the unit joins it directly; a bare
        // number gets a space before the unit.
        const bool prefixed = !figure.empty() && std::isalpha(static_cast<unsigned char>(figure.back()));
        return figure + (prefixed ? "H/s" : " H/s");
    };
    std::string text = rate(hashesPerSecond);
    // The share of the bound is rounded to a whole percent: 900 against a bound of 1000 gives 90.
    // Without a bound, this part is left out.
    if (boundHashesPerSecond > 0)
        text += ", " + std::to_string(static_cast<long long>(std::lround(100 * hashesPerSecond / boundHashesPerSecond))) +
                " % of this device's page-read bound (" + rate(boundHashesPerSecond) + ")";
    if (cpuDevice) text += "; the figures are the CPU's, not a GPU's";
    return text;
}

std::string searchFaultLines(const SearchTally& t, std::size_t listed) {
    // Each line stands for a count of its own, so a run whose solutions are
    // all right gets none.
    std::string lines;
    // missed lists the named solutions, while missedUnnamed counts those past capacity that no
    // entry holds, so they get a line without nonces.
    lines += listLine("missed " + plural(t.missedCount, "solution", "solutions"), t.missedCount, t.missed, listed,
                      [](const NonceHash& s) { return "nonce " + std::to_string(s.nonce) + " hash " + hashText(s.hash); });
    if (t.missedUnnamed > 0)
        lines += wrappedLine("missed " + plural(t.missedUnnamed, "solution", "solutions") +
                                 " that no entry could name (the count passed capacity): found[0] is short of the "
                                 "host's count",
                             "  ", "    ");
    lines += listLine(plural(t.falseCount, "false solution", "false solutions"), t.falseCount, t.falseSolutions, listed,
                      [](const FalseSolution& s) {
                          return "nonce " + std::to_string(s.nonce) + (s.outsideLaunch ? " (outside the launch)" : "") +
                                 " hash " + hashText(s.hash);
                      });
    // The duplicates list holds bare nonces, so each is written as its number.
    lines += listLine("nonces stored twice", t.duplicateCount, t.duplicates, listed,
                      [](std::uint64_t nonce) { return std::to_string(nonce); });
    lines += listLine("found[0] wrong in " + plural(t.countFaultCount, "launch", "launches"), t.countFaultCount,
                      t.countFaults, listed, [](const CountFault& f) {
                          // An exact fault says what the host counts; an inexact one gives a lower
                          // bound, the solutions known.
                          return std::to_string(f.found) + (f.exact ? " where the host counts " : " below the ") +
                                 std::to_string(f.required) + (f.exact ? "" : " solutions known") +
                                 " (launch from nonce " + std::to_string(f.startNonce) + ")";
                      });
    if (t.unwrittenEntries > 0)
        lines += "  " + plural(t.unwrittenEntries, "entry", "entries") + " below found[0] never written\n";
    if (t.strayEntries > 0)
        lines += "  " + plural(t.strayEntries, "entry", "entries") + " written at or past found[0]\n";
    if (t.guardWordsWritten > 0)
        lines += "  " + plural(t.guardWordsWritten, "guard Word", "guard Words") + " after found[2 * capacity] written\n";
    return lines;
}

std::string searchSettingLines(const SweepResult& result) {
    const SweepSetting& setting = result.setting;
    const std::vector<std::string>& kernels = setting.sweep.kernels;
    // The dataset kernel of --dataset-from is built after the search kernels.
    const std::size_t searchKernels = kernels.size() - (setting.datasetKernel.empty() || kernels.empty() ? 0 : 1);
    std::string head = "kernelsweep --search: " + setting.sweep.source + ", kernels";
    for (std::size_t k = 0; k < searchKernels; ++k)
        head += " " + kernels[k];
    if (!setting.datasetKernel.empty()) head += ", dataset from " + setting.datasetKernel;
    std::string text = wrappedLine(head + ", build options \"" + setting.sweep.buildOptions + "\"", "", "  ");
    text += placementLine(setting.placement);
    for (const DeviceInfo& device : result.devices)
        text += "device " + std::to_string(device.index) + ": \"" + device.name + "\", allocations up to " +
                memoryText(device.maxAllocBytes) + "\n" + cardIdentityLines(device);
    // How far each kernel's signature was checked against its contract.
    for (const DeviceInfo& device : result.devices) {
        // k is bounded by both lists, since a device may hold fewer kernel entries than the
        // setting names.
        for (std::size_t k = 0; k < kernels.size() && k < device.kernels.size(); ++k) {
            const std::string lines = signatureLines(device.kernels[k]);
            if (!lines.empty())
                text += "kernel " + kernels[k] + " on device " + std::to_string(device.index) + ":\n" + lines;
        }
    }
    // The AMD paths and then the result's notes follow the devices and signatures.
    return text + amdPathsLines(result.amdPaths) + result.notes;
}

std::string searchScenarioLines(const SearchScenario& s) {
    // The last nonce is start plus count minus one, so start 1000 and count 1024 read "1000..2023
    // (2^10)". A target set by rank reads as the head of that smallest hash; otherwise the target
    // is shown in hex.
    std::string line =
        "scenario " + s.name + ": dataset " + describeSearchDataset(s.dataset) + ", nonces " + std::to_string(s.start) +
        ".." + std::to_string(s.start + (s.count - 1)) + " (" + nonceCountText(s.count) + "), target " +
        (s.targetAtSolution > 0 ? "the head of its " + std::to_string(s.targetAtSolution) + "th smallest hash"
                                : hex64(s.target)) +
        ", capacity " + std::to_string(s.capacity) + ", local " + std::to_string(s.localSize);
    // The purpose goes on a line of its own, indented under the scenario.
    return wrappedLine(line, "", "  ") + wrappedLine("for: " + s.purpose, "  ", "    ");
}

std::string datasetBuildLine(const DatasetBuild& build) {
    std::string line = std::string(verdictLabel(build.verdict)) + " dataset by " + build.kernel + " on device " +
                       std::to_string(build.deviceIndex) + ": " + std::to_string(build.matching) + " of " +
                       std::to_string(build.items) + " items match the host's";
    // Each index the build lists as differing follows, separated by commas.
    for (std::size_t i = 0; i < build.firstDiffering.size(); ++i)
        line += (i == 0 ? "; first differing: " : ", ") + std::to_string(build.firstDiffering[i]);
    return line + "\n";
}

std::string searchRunLines(const SearchRun& run) {
    std::string head = std::string(verdictLabel(run.verdict)) + " " + run.kernel + " on device " +
                       std::to_string(run.deviceIndex) + ", " + run.scenario.name + ": ";
    std::string faults;
    // Only one reason heads the line, checked in this order: not simulated, simulator stopped, the
    // record's error, else the verification. Fault lines come only with the verification.
    if (!run.notSimulated.empty()) {
        head += "not simulated: " + run.notSimulated;
    } else if (!run.simulatorStop.empty()) {
        head += "the simulator stopped: " + run.simulatorStop;
    } else if (!run.record.error.empty()) {
        head += run.record.error;
    } else {
        head += verificationText(run.record.tally);
        // No hash rate is shown on the simulator or when none was measured.
        if (!run.onSimulator && run.record.hashesPerSecond() > 0)
            head += "; " + hashRateText(run.record.hashesPerSecond(), run.boundHashesPerSecond, run.cpuDevice);
        faults = searchFaultLines(run.record.tally);
    }
    // The run line and every line under it within the terminal's width, but
    // the command that repeats the run, which a shell takes whole.
    std::string line = wrappedLine(head, "", "  ") + faults;
    for (const Finding& finding : run.findings) {
        std::string text = "finding: " + finding.kind + " at " + finding.file + ":" + std::to_string(finding.first.line);
        if (finding.second) text += " and " + std::to_string(finding.second->line);
        text += " (" + std::to_string(finding.count) + " report" + (finding.count == 1 ? "" : "s") +
                "): " + finding.first.source;
        line += wrappedLine(text, "  ", "    ");
    }
    if (!run.simulatorBuildReason.empty())
        line += wrappedLine("built with \"" + run.simulatorBuildOptions +
                                "\" for the simulator instead, which could not run " + run.simulatorBuildReason,
                            "  ", "    ");
    for (const Hint& hint : run.hints)
        line += wrappedLine("hint: " + hint.text, "  ", "    ");
    if (run.passRates.size() > 1) {
        std::vector<double> rates = run.passRates;
        // Sorted for the median, which is taken at index size / 2: of four rates, the third
        // smallest.
        std::sort(rates.begin(), rates.end());
        // A bound of 0 and no CPU flag leave each rate as the bare figure.
        auto rate = [](double value) { return hashRateText(value, 0, false); };
        line += wrappedLine("rate over " + std::to_string(rates.size()) + " passes: median " +
                                rate(rates[rates.size() / 2]) + " (" + rate(rates.front()) + " to " +
                                rate(rates.back()) + ")",
                            "  ", "    ");
    }
    // Only runs that did not pass offer the command, and only when one was made.
    if (run.verdict != Verdict::pass && !run.rerunCommand.empty()) line += "  run it alone: " + run.rerunCommand + "\n";
    return line;
}

std::string searchLateHintLine(const SearchRun& run, const Hint& hint) {
    return wrappedLine("hint for " + run.kernel + " on device " + std::to_string(run.deviceIndex) + ", " +
                           run.scenario.name + ": " + hint.text,
                       "", "  ");
}

std::string searchClosingLines(const SweepResult& result) {
    // Lines for paths not run here come first, then each card's verdict unless the sweep was
    // simulated.
    std::string text = notRunHereLines(result.amdPaths);
    // Each card's verdict, named as the dataset sweep names it.
    if (!result.setting.simulated)
        for (std::size_t d = 0; d < result.devices.size(); ++d)
            text += deviceVerdictLine(result.devices[d], result.deviceResults.at(d), result.deviceResults.at(d).ran);
    const RunTotals& totals = result.totals;
    // With 3 of 4 finished search runs passing, the last line reads the sweep's verdict label
    // followed by ": 3 of 4 search runs pass".
    return text +
           withLinesNotRunHere(std::string(verdictLabel(result.verdict)) + ": " + std::to_string(totals.passing) +
                                   " of " + std::to_string(totals.finished) + " search runs pass\n",
                               result.amdPaths);
}

}  // namespace kernelsweep
