// A build log quoted under a diagnostic line: every line indented, the last
// one ended, blank lines kept blank.

#include "kernelsweep/format/quoted_lines.h"

#include <gtest/gtest.h>

namespace kernelsweep {
namespace {

TEST(QuotedLines, EveryLineIndentedAndEnded) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"one", "  one\n"},
        {"error: x\n1 error generated.\n", "  error: x\n  1 error generated.\n"},
        {"a\n\nb", "  a\n\n  b\n"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(quotedLines(text), quoted) << text;
}

}  // namespace
}  // namespace kernelsweep
