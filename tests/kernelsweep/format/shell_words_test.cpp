// Command lines printed for a POSIX shell: what the shell reads back is the
// very words, whatever characters they hold.

#include "kernelsweep/format/shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"

namespace kernelsweep {
namespace {

// The words /bin/sh makes of command, each printed with a NUL after it.
std::vector<std::string> wordsTheShellReads(const std::string& command) {
    testproc::Launch launch;
    // printf reuses its format for every argument, so each word the shell makes of command comes
    // back followed by exactly one NUL, and an empty word comes back as a lone NUL.
    launch.argv = {"/bin/sh", "-c", "printf '%s\\0' " + command};
    const testproc::Outcome outcome = testproc::runToEnd(launch);
    // A nonzero exit means /bin/sh could not run the printed quoting; the case fails with the
    // outcome described, and whatever words were gathered are still returned.
    EXPECT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    std::vector<std::string> words;
    std::string word;
    // Each NUL ends one word, so words holding spaces, tabs or newlines stay whole; bytes after
    // the last NUL would be dropped, but the repeated '%s\0' format always ends the output with
    // one.
    for (char c : outcome.out) {
        if (c != '\0') {
            word += c;
            continue;
        }
        words.push_back(word);
        word.clear();
    }
    return words;
}

struct Quoting {
    const char* word;
    const char* printed;
};

class ShellQuoted : public ::testing::TestWithParam<Quoting> {};

TEST_P(ShellQuoted, PlainWordsStayAndTheRestAreQuotedSoThatTheShellReadsThemBack) {
    const std::string word = GetParam().word;
    EXPECT_EQ(shellQuoted(word), GetParam().printed);
    // Both checks are needed: the first fixes the exact spelling printed, the second proves that
    // /bin/sh turns that spelling back into a single word equal to the original.
    EXPECT_EQ(wordsTheShellReads(shellQuoted(word)), std::vector<std::string>{word});
}

INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuoted,
    ::testing::Values(Quoting{"--scenario=wide-launch", "--scenario=wide-launch"},
                      Quoting{"build/kernelsweep/kernelsweep", "build/kernelsweep/kernelsweep"},
                      Quoting{"--device=pthread,0:1@x%+_", "--device=pthread,0:1@x%+_"}, Quoting{"", "''"},
                      Quoting{"--scenario=epoch1-across-2^24", "'--scenario=epoch1-across-2^24'"},
                      Quoting{"--build-options=-cl-std=CL2.0 -Werror", "'--build-options=-cl-std=CL2.0 -Werror'"},
                      Quoting{"it's", "'it'\\''s'"}, Quoting{"''", "''\\'''\\'''"},
                      Quoting{"$HOME `id` \"q\" \\n", "'$HOME `id` \"q\" \\n'"}, Quoting{"*.cl", "'*.cl'"},
                      Quoting{"~/my.cl", "'~/my.cl'"}, Quoting{"a\nb\tc", "'a\nb\tc'"},
                      Quoting{"x;y|z&w>v<u(t)s{r}q!p#o", "'x;y|z&w>v<u(t)s{r}q!p#o'"}));

TEST(ShellCommand, TheShellReadsBackEveryWordInOrder) {
    const std::vector<std::string> words = {"kernelsweep", "--source=my kernels/it's.cl", "", "--kernel=Init1",
                                            "-DX=\"$Y\""};
    // The empty word, the space, the apostrophe, the $ and the double quotes must all survive
    // together, with no word merging into its neighbour and the order kept.
    EXPECT_EQ(wordsTheShellReads(shellCommand(words)), words);
    // Words are joined by one space, and only the word that needs quoting is quoted.
    EXPECT_EQ(shellCommand({"a", "b c"}), "a 'b c'");
}

}  // namespace
}  // namespace kernelsweep
