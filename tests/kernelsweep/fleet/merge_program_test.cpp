// `kernelsweep merge` and `kernelsweep history` as processes: the exit status
// for a fleet that passes, fails or lost a document, the refusals that come
// before anything is written, the outputs, and SIGINT.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "synthetic_documents.h"
#include "temp_dir.h"
#include "text_lines.h"

// The environment handed to posix_spawn in the SIGINT test, so the merge runs with the test's own
// variables.
extern char** environ;

namespace {

using testproc::contains;
using testproc::Outcome;

// Each test gets a fresh temporary folder; run starts the binary named by KERNELSWEEP with that
// folder as its working directory, so every relative path in the arguments resolves inside it, and
// waits up to 60 seconds for it to end.
class MergeProgram : public ::testing::Test {
  protected:
    // Writes one document per card into folder/results: hosts node100..., card `failing` failing.
    void writeFleet(unsigned cards, unsigned failing = ~0u) {
        mkdir(folder.file("results").c_str(), 0755);
        for (unsigned i = 0; i < cards; ++i) {
            fleettest::SyntheticSweep sweep;
            sweep.host = "node" + std::to_string(100 + i);
            // Scenario 0 is the first of the synthetic battery, so both of that card's kernels
            // fail there; files are named by host, so calling writeFleet again writes over the
            // same files.
            if (i == failing) sweep.cards[0].failingScenario = 0;
            folder.write("results/" + sweep.host + ".json", fleettest::syntheticDocument(sweep).dump());
        }
    }
    Outcome run(std::vector<std::string> arguments) {
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP};
        launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
        launch.workingDirectory = folder.path();
        return testproc::runToEnd(launch, std::chrono::seconds(60));
    }
    testproc::TempDir folder;
};

TEST_F(MergeProgram, ExitStatusSaysWhetherEveryCardPassedAndEveryDocumentWasRead) {
    writeFleet(3);
    const Outcome passing = run({"merge", "results"});
    EXPECT_EQ(passing.exitStatus, 0) << testproc::describe(passing);
    EXPECT_EQ(testproc::lastOf(testproc::lines(passing.out)), "PASS: 3 cards passed");

    // The same three files are written again with node102 failing; every card has PCI address
    // 0000:03:00.0, so only the host tells them apart in the card key.
    writeFleet(3, 2);
    const Outcome failing = run({"merge", "results"});
    EXPECT_EQ(failing.exitStatus, 1) << testproc::describe(failing);
    EXPECT_TRUE(contains(failing.out, "FAIL: 1 of 3 cards failed: node102 0000:03:00.0")) << failing.out;

    // A document cut off mid-key and a file that does not exist: status 2 is given although
    // node102 still fails, each lost document gets its own line on standard error, and the three
    // readable documents are still merged.
    folder.write("results/cut.json", "{\"verdict\": \"pass\", \"kern");
    const Outcome lost = run({"merge", "results", "missing.json"});
    EXPECT_EQ(lost.exitStatus, 2) << testproc::describe(lost);
    EXPECT_TRUE(contains(lost.err, "kernelsweep: merge: results/cut.json left out: not complete JSON")) << lost.err;
    EXPECT_TRUE(contains(lost.err, "kernelsweep: merge: missing.json left out: no such file or folder")) << lost.err;
    EXPECT_TRUE(contains(lost.out, "fleet: 3 documents merged, 3 cards")) << "the others are still merged";
}

TEST_F(MergeProgram, RefusalsComeBeforeAnythingIsWritten) {
    mkdir(folder.file("empty").c_str(), 0755);
    // A folder without any .json document is refused with status 2 before fleet.json is created or
    // filled.
    const Outcome empty = run({"merge", "empty", "--json", "fleet.json"});
    EXPECT_EQ(empty.exitStatus, 2);
    EXPECT_EQ(empty.err, "kernelsweep: merge: empty holds no .json document\n");
    EXPECT_FALSE(contains(testproc::readFile(folder.file("fleet.json")), "{"));

    writeFleet(2);
    folder.write("notes.txt", "not a database\n");
    // The history is checked before any output: a plain text file given as --history is refused
    // and left byte for byte, and neither standard output nor the HTML page is written.
    const Outcome notDatabase = run({"merge", "results", "--history", "notes.txt", "--html", "fleet.html"});
    EXPECT_EQ(notDatabase.exitStatus, 2);
    EXPECT_EQ(notDatabase.err, "kernelsweep: merge: --history notes.txt: not a SQLite database\n");
    EXPECT_EQ(testproc::readFile(folder.file("notes.txt")), "not a database\n");
    EXPECT_EQ(notDatabase.out, "");
    struct stat status {};
    EXPECT_NE(stat(folder.file("fleet.html").c_str(), &status), 0) << "no page either";

    // No arguments at all is a usage error with status 2 that points at the subcommand's help.
    const Outcome noArguments = run({"merge"});
    EXPECT_EQ(noArguments.exitStatus, 2);
    EXPECT_TRUE(contains(noArguments.err, "see kernelsweep merge --help")) << noArguments.err;
}

TEST_F(MergeProgram, OutputsAndHistoryReadBack) {
    writeFleet(2, 1);
    const Outcome merged =
        run({"merge", "results", "--json", "-", "--html", "fleet.html", "--history", "runs.db"});
    EXPECT_EQ(merged.exitStatus, 1) << testproc::describe(merged);
    EXPECT_EQ(merged.out.substr(0, 1), "{") << "standard output is the JSON; the text goes to standard error";
    EXPECT_TRUE(contains(merged.err, "FAIL: 1 of 2 cards failed")) << merged.err;
    EXPECT_TRUE(contains(testproc::readFile(folder.file("fleet.html")), "<tr class=\"card fail\""));

    // The filter is the card key, host then PCI address; the listing gives a header line and one
    // line per sweep, and a card whose only sweep failed has no last pass.
    const Outcome history = run({"history", "runs.db", "--card", "node101 0000:03:00.0"});
    EXPECT_EQ(history.exitStatus, 0) << testproc::describe(history);
    const std::vector<std::string> lines = testproc::lines(history.out);
    ASSERT_EQ(lines.size(), 2u) << history.out;
    EXPECT_TRUE(contains(lines[0], "card node101 0000:03:00.0 \"gfx1030\"")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "first failure 2026-12-01T10:00:00Z, last pass none")) << lines[0];
    const Outcome all = run({"history", "runs.db"});
    EXPECT_EQ(testproc::linesStarting(all.out, "card ").size(), 2u) << all.out;
    // A filter that matches no card gives status 1; a database that does not exist gives status 2.
    const Outcome none = run({"history", "runs.db", "--card", "0000:99:00.0"});
    EXPECT_EQ(none.exitStatus, 1);
    EXPECT_EQ(run({"history", "nothing.db"}).exitStatus, 2);
}

// SIGINT while the merge reads its documents: it ends by the signal and the
// history it was given stays as it was. The document is a FIFO, so that the
// signal arrives while the merge is known to be reading.
TEST_F(MergeProgram, SigintLeavesTheHistoryAsItWas) {
    // A completed first merge makes a history whose bytes are kept, to compare against after the
    // interrupted merge.
    writeFleet(1);
    ASSERT_EQ(run({"merge", "results", "--history", "runs.db"}).exitStatus, 0);
    const std::string before = testproc::readFile(folder.file("runs.db"));
    ASSERT_FALSE(before.empty());
    const std::string fifo = folder.file("results/zz-slow.json");
    // The FIFO sits among the results, so the merge opens it as one more document and blocks
    // reading it until the test writes.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fleettest::SyntheticSweep later;
    later.host = "node200";

    const std::string program = KERNELSWEEP, history = folder.file("runs.db"), results = folder.file("results");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("merge"), const_cast<char*>(results.c_str()),
                    const_cast<char*>("--history"), const_cast<char*>(history.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and error go to /dev/null, so the child never blocks writing to a pipe that
    // nobody reads.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    const int writer = open(fifo.c_str(), O_WRONLY);  // returns once the merge opened it to read
    ASSERT_GE(writer, 0);
    // The signal is sent once the merge has opened the FIFO; the document is written only
    // afterwards, so a merge still waiting in its read gets its input.
    kill(pid, SIGINT);
    const std::string text = fleettest::syntheticDocument(later).dump();
    EXPECT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(writer);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The merge must end by SIGINT itself, not with an exit status; if it exits instead, the
    // message shows that status.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    // Byte equality of runs.db shows that no row of the interrupted merge reached the database.
    EXPECT_EQ(testproc::readFile(folder.file("runs.db")), before);
}

}  // namespace
