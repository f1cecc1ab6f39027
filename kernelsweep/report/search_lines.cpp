#include "kernelsweep/report/search_lines.h"

#include <cmath>
#include <cstdio>

#include "kernelsweep/format/hex_text.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

std::string plural(std::uint64_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

template <typename List, typename Describe>
std::string listLine(const std::string& head, std::uint64_t total, const List& list, std::size_t listed,
                     Describe describe) {
    if (total == 0) return "";
    std::string line = "  " + head + ": ";
    std::size_t shown = 0;
    for (const auto& entry : list) {
        if (shown == listed) break;
        line += (shown++ == 0 ? "" : ", ") + describe(entry);
    }
    if (total > shown) line += (shown == 0 ? "" : ", ") + std::to_string(total - shown) + " more";
    return line + "\n";
}

}  // namespace

std::string nonceCountText(std::uint64_t count) {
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
        const bool prefixed = !figure.empty() && std::isalpha(static_cast<unsigned char>(figure.back()));
        return figure + (prefixed ? "H/s" : " H/s");
    };
    std::string text = rate(hashesPerSecond);
    if (boundHashesPerSecond > 0)
        text += ", " + std::to_string(static_cast<long long>(std::lround(100 * hashesPerSecond / boundHashesPerSecond))) +
                " % of this device's page-read bound (" + rate(boundHashesPerSecond) + ")";
    if (cpuDevice) text += "; the figures are the CPU's, not a GPU's";
    return text;
}

std::string searchFaultLines(const SearchTally& t, std::size_t listed) {
    if (t.passed()) return "";
    std::string lines;
    lines += listLine("missed " + plural(t.missedCount, "solution", "solutions"), t.missedCount, t.missed, listed,
                      [](const NonceHash& s) { return "nonce " + std::to_string(s.nonce) + " hash " + hashText(s.hash); });
    if (t.missedUnnamed > 0)
        lines += "  missed " + plural(t.missedUnnamed, "solution", "solutions") +
                 " that no entry could name (the count passed capacity): found[0] is short of the host's count\n";
    lines += listLine(plural(t.falseCount, "false solution", "false solutions"), t.falseCount, t.falseSolutions, listed,
                      [](const FalseSolution& s) {
                          return "nonce " + std::to_string(s.nonce) + (s.outsideLaunch ? " (outside the launch)" : "") +
                                 " hash " + hashText(s.hash);
                      });
    lines += listLine("nonces stored twice", t.duplicateCount, t.duplicates, listed,
                      [](std::uint64_t nonce) { return std::to_string(nonce); });
    lines += listLine("found[0] wrong in " + plural(t.countFaultCount, "launch", "launches"), t.countFaultCount,
                      t.countFaults, listed, [](const CountFault& f) {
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

}  // namespace kernelsweep
