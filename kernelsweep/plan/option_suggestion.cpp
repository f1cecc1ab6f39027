#include "kernelsweep/plan/option_suggestion.h"

#include <algorithm>

namespace kernelsweep {
namespace {

// Edits between a and b, a swap of two neighbouring characters counting as one.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The only candidate that starts with typed and is longer; empty when none or several do.
std::string onlyExtension(const std::string& typed, const std::vector<std::string>& candidates) {
    std::string only;
    std::size_t starting = 0;
    for (const std::string& candidate : candidates) {
        if (candidate.size() > typed.size() && candidate.compare(0, typed.size(), typed) == 0) {
            only = candidate;
            ++starting;
        }
    }
    return starting == 1 ? only : std::string();
}

// The candidate fewest edits away, when that is at most a third of its length (at least 1).
std::string nearestByEdits(const std::string& typed, const std::vector<std::string>& candidates) {
    std::string nearest;
    std::size_t best = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(typed, candidate);
        if (nearest.empty() || distance < best) {
            nearest = candidate;
            best = distance;
        }
    }
    const std::size_t allowed = std::max<std::size_t>(1, nearest.size() / 3);
    return !nearest.empty() && best <= allowed ? nearest : std::string();
}

}  // namespace

std::string nearestOption(const std::string& typed, const std::vector<std::string>& options) {
    // One letter after a dash is as near to every short option as to any other.
    if (typed.size() <= 2) return "";
    // An abbreviation of exactly one long option.
    if (typed.size() > 3 && typed.compare(0, 2, "--") == 0) {
        const std::string only = onlyExtension(typed, options);
        if (!only.empty()) return only;
    }
    return nearestByEdits(typed, options);
}

std::string nearestName(const std::string& typed, const std::vector<std::string>& names) {
    if (typed.empty()) return "";
    if (typed.size() >= 2) {
        const std::string only = onlyExtension(typed, names);
        if (!only.empty()) return only;
    }
    return nearestByEdits(typed, names);
}

}  // namespace kernelsweep
