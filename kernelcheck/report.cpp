#include "kernelcheck/report.h"

#include "kernelcheck/kernel_contract.h"

namespace kernelcheck {

void printReport(const std::uint32_t* resBlocks, std::FILE* out) {
    for (std::size_t item = 0; item < kItemsCompared; ++item) {
        std::fprintf(out, "\nBlock %d\n", static_cast<int>(item));
        for (std::size_t row = 0; row < kRowCount; ++row) {
            std::fprintf(out, "res_%d  ", static_cast<int>(row));
            const std::uint32_t* words = resBlocks + row * kRowWords + item * kItemWords;
            for (std::size_t w = 0; w < kItemWords; ++w) {
                std::fprintf(out, "0x%.8X ", static_cast<unsigned>(words[w]));
            }
            std::fprintf(out, "\n");
        }
    }
}

}  // namespace kernelcheck
