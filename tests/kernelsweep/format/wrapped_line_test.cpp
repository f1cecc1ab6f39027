// A long report line broken at its spaces to the terminal's width, the
// continuation lines indented further.

#include "kernelsweep/format/wrapped_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kernelsweep {
namespace {

TEST(WrappedLine, BreaksAtSpacesWithinTheWidthAndIndentsTheRest) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* wrapped;
    };
    const Case cases[] = {
        {"short enough", 20, "  short enough\n"},
        // Exactly the width stays on one line; one more column breaks before the last word.
        {"abc def gh", 12, "  abc def gh\n"},
        {"abc def ghi", 12, "  abc def\n    ghi\n"},
        {"one two three four five six", 12, "  one two\n    three\n    four\n    five six\n"},
        // A word longer than a line stands alone rather than being cut.
        {"a 0123456789abcdef b", 10, "  a\n    0123456789abcdef\n    b\n"},
        // Runs of spaces count as one break.
        {"x  y", 20, "  x y\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappedLine(c.text, "  ", "    ", c.width), c.wrapped) << c.text;
}

TEST(WrappedLine, NoLineOfAReportLinePassesTheTerminal) {
    const std::string warning =
        "warning: Init1 declares startIndex (argument 5) as int, the host passes uint: it would misread startIndex "
        "from 2^31 on (dataset items 2147483648..4294967295) as negative";
    const std::string wrapped = wrappedLine(warning, "  ", "    ");
    std::istringstream lines(wrapped);
    std::string line, words;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_LE(line.size(), kTerminalColumns) << line;
        words += (words.empty() ? "" : " ") + line.substr(line.find_first_not_of(' '));
    }
    EXPECT_EQ(count, 2u) << wrapped;
    EXPECT_EQ(words, warning) << "every word kept, in order";
}

}  // namespace
}  // namespace kernelsweep
