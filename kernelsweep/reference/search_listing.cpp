/*
 * Computes the host's search result of each nonce in blocks of kBlockNonces and writes one line
 * per nonce, or only per nonce that meets the target. The stream is flushed at the end.
 */
#include "kernelsweep/reference/search_listing.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "kernelsweep/format/hex_text.h"
#include "kernelsweep/report/output_files.h"

namespace kernelsweep {
namespace {

constexpr std::uint64_t kBlockNonces = 1u << 14;

}  // namespace

std::string searchLine(std::uint64_t nonce, const refhash::SearchResult& result) {
    std::string line = std::to_string(nonce) + ": ";
    line += hexText(result.finalHash);
    line += ' ';
    line += hexText(result.mixDigest);
    line += '\n';
    return line;
}

bool writeSearchLines(std::FILE* out, const refhash::SearchDataset& dataset, const refhash::SearchHeader& header,
                      std::uint64_t start, std::uint64_t count, std::optional<std::uint64_t> target,
                      std::string& reason) {
    // Sized once for the largest block; a count below one block shrinks it to count.
    std::vector<refhash::SearchResult> results(static_cast<std::size_t>(std::min(count, kBlockNonces)));
    std::string text;
    for (std::uint64_t done = 0; done < count;) {
        const std::uint64_t block = std::min(kBlockNonces, count - done);
        refhash::searchNoncesParallel(dataset, header, start + done, block, results.data());
        // Reused for each block; a block whose nonces all miss the target writes nothing.
        text.clear();
        for (std::uint64_t i = 0; i < block; ++i) {
            if (!target || refhash::meetsTarget(results[i].finalHash, *target))
                text += searchLine(start + done + i, results[i]);
        }
        errno = 0;
        // errno is cleared first so the reason reflects only this write.
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
            reason = systemReason(errno);
            return false;
        }
        done += block;
    }
    return streamWritten(out, reason);
}

}  // namespace kernelsweep
