// The run history: made with its schema version, one row per run, a merge
// added twice counted once, an interrupted merge leaving the database as it
// was, older schemas upgraded in place, newer ones and other files refused
// untouched; the history listing's first failure, last pass and rates.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "fleet_test_support.h"
#include "kernelsweep/fleet/history_listing.h"
#include "kernelsweep/fleet/run_history.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testproc::contains;

// The test's own connection, to look at and prepare databases.
class Database {
  public:
    // Each Database opens its own connection, independent of RunHistory, to create, prepare or
    // inspect a file; the destructor closes it.
    explicit Database(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK); }
    ~Database() { sqlite3_close(db_); }
    // Runs one or more SQL statements; a failure is reported with SQLite's message but does not
    // stop the test.
    void run(const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    // Returns the first column of the first row, or -1 when the statement does not prepare or
    // yields no row, so a missing table shows as -1 rather than 0.
    long long integer(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Adds a whole report with no interruption callback and expects it to be added; returns the count
// of new rows, 0 when every run is held already.
unsigned addAll(RunHistory& history, const FleetReport& report) {
    unsigned rows = 0;
    std::string reason;
    EXPECT_EQ(history.add(report, nullptr, rows, reason), RunHistory::Added::added) << reason;
    return rows;
}

TEST(RunHistory, NewDatabaseHoldsEveryRunOnceWithItsSchemaVersion) {
    testproc::TempDir folder;
    const std::string path = folder.file("history.db");
    std::string reason;
    {
        std::unique_ptr<RunHistory> history = RunHistory::open(path, reason);
        ASSERT_TRUE(history) << reason;
        // fleetOf(2, 1): node100 passes and node101 fails scenario 1, across-cache-end, on both
        // kernels; 2 cards × 3 scenarios × 2 kernels gives 12 rows.
        const FleetReport report = mergeFleet(fleettest::fleetOf(2, 1), {});
        EXPECT_EQ(addAll(*history, report), 12u) << "two cards of three scenarios and two kernels";
        EXPECT_EQ(addAll(*history, report), 0u) << "the same runs merged again are held already";
    }
    // The scope above destroyed the RunHistory, closing its connection before this one reads the
    // file.
    Database db(path);
    EXPECT_EQ(db.integer("PRAGMA user_version"), kHistorySchemaVersion);
    EXPECT_EQ(db.integer("SELECT count(*) FROM runs"), 12);
    EXPECT_EQ(db.integer("SELECT count(DISTINCT card) FROM runs"), 2);
    // Only node101's two across-cache-end runs have wrong items, 8 each, so the sum is 16.
    EXPECT_EQ(db.integer("SELECT sum(failures) FROM runs WHERE card = 'node101 0000:03:00.0'"),
              2 * static_cast<long long>(fleettest::kWrongItemsPerFailingRun));
    EXPECT_EQ(db.integer("SELECT count(*) FROM runs WHERE verdict = 'fail' AND scenario = 'across-cache-end'"), 2);
}

TEST(RunHistory, InterruptedMergeLeavesTheDatabaseAsItWas) {
    testproc::TempDir folder;
    const std::string path = folder.file("history.db");
    std::string reason;
    std::unique_ptr<RunHistory> history = RunHistory::open(path, reason);
    ASSERT_TRUE(history) << reason;
    // The first merge holds node100's 6 runs.
    addAll(*history, mergeFleet(fleettest::fleetOf(1), {}));
    fleettest::SyntheticSweep later;
    later.time = "2026-12-02T10:00:00Z";
    std::vector<SweepDocument> documents = fleettest::fleetOf(3);
    documents.push_back(fleettest::readBack(later, "later.json"));
    // The second report has 24 runs: three cards at the first time, one of them node100 again, and
    // a node01 card at a later time.
    const FleetReport second = mergeFleet(documents, {});
    for (unsigned stopAfter : {0u, 1u, 5u}) {
        SCOPED_TRACE(stopAfter);
        unsigned asked = 0, rows = 0;
        const RunHistory::Added added =
            history->add(second, [&] { return asked++ == stopAfter; }, rows, reason);
        EXPECT_EQ(added, RunHistory::Added::interrupted);
        EXPECT_EQ(rows, 0u);
        Database db(path);
        EXPECT_EQ(db.integer("SELECT count(*) FROM runs"), 6) << "the first merge's rows only";
    }
}

TEST(RunHistory, OlderSchemaIsUpgradedInPlaceKeepingItsRows) {
    testproc::TempDir folder;
    const std::string path = folder.file("history.db");
    {
        Database db(path);
        // Migration 0 alone gives the version 1 schema; the inserted row sets no source hash and
        // no kind.
        db.run(historyMigrations()[0]);
        db.run("PRAGMA user_version = 1");
        db.run("INSERT INTO runs (time, host, card, pci_address, name, vendor, driver_version, kernel, scenario, pass,"
               " verdict, items, failures, rate) VALUES ('2026-11-01T00:00:00Z', 'node100', 'node100 0000:03:00.0',"
               " '0000:03:00.0', 'gfx1030', 'AMD', '1', 'Init1', 'wide-launch', 1, 'fail', 64, 3, 900)");
    }
    std::string reason;
    std::unique_ptr<RunHistory> history = RunHistory::open(path, reason);
    ASSERT_TRUE(history) << reason;
    addAll(*history, mergeFleet(fleettest::fleetOf(1), {}));
    std::vector<HistoryRow> rows;
    // Here rows takes a PCI address; it matches the old node100 row and the 6 new node100 runs, 7
    // in all, ordered by time.
    ASSERT_TRUE(history->rows("0000:03:00.0", rows, reason)) << reason;
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].time, "2026-11-01T00:00:00Z") << "the old row, first by time";
    EXPECT_EQ(rows[0].sourceHash, "");
    EXPECT_EQ(rows[1].sourceHash, "aa11");
    EXPECT_EQ(rows[0].kind, "items") << "rows from before search runs are dataset runs";
    Database db(path);
    EXPECT_EQ(db.integer("PRAGMA user_version"), kHistorySchemaVersion);
}

TEST(RunHistory, RefusedFilesAreLeftUntouched) {
    testproc::TempDir folder;
    const std::string text = folder.file("notes.db");
    folder.write("notes.db", "these are notes, not a database\n");
    const std::string newer = folder.file("newer.db");
    {
        Database db(newer);
        db.run(historyMigrations()[0]);
        db.run("PRAGMA user_version = " + std::to_string(kHistorySchemaVersion + 5));
    }
    const std::string other = folder.file("other.db");
    {
        Database db(other);
        db.run("CREATE TABLE accounts (name TEXT)");
    }
    struct Case {
        std::string path;
        std::string reasonPart;
    };
    // By the expected text kHistorySchemaVersion is 3, so the newer file's version is 3 + 5 = 8;
    // the last case is the temporary folder itself.
    const Case cases[] = {
        {text, "not a SQLite database"},
        {newer, "schema version is 8, newer than this kernelsweep's (3)"},
        {other, "a SQLite database of something else"},
        {folder.path(), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each file's bytes are read before and after open, so a refusal that altered the file,
        // even by upgrading it, fails the test.
        const std::string before = testproc::readFile(c.path);
        std::string reason;
        EXPECT_FALSE(RunHistory::open(c.path, reason));
        EXPECT_TRUE(contains(reason, c.reasonPart)) << reason;
        EXPECT_EQ(testproc::readFile(c.path), before);
    }
}

// A search sweep's runs keep their kind, and the listing gives them in
// nonces, solutions and hashes per second beside the card's dataset sweeps.
TEST(RunHistory, SearchRunsAreListedInTheirOwnUnits) {
    testproc::TempDir folder;
    std::string reason;
    std::unique_ptr<RunHistory> history = RunHistory::open(folder.file("history.db"), reason);
    ASSERT_TRUE(history) << reason;
    fleettest::SyntheticSweep items;
    items.host = "node01";
    items.time = "2026-11-30T10:00:00Z";
    // The items sweep on node01 at 2026-11-30 gives 6 rows; the search document, also node01 at
    // 0000:03:00.0 and started a day later, gives one run with 3 missed and 2 false solutions.
    addAll(*history, mergeFleet({fleettest::readBack(items, "items.json"),
                                 fleettest::searchDocumentOf({3, 2, 0, false, false, false})},
                                {}));
    std::vector<HistoryRow> rows;
    ASSERT_TRUE(history->rows("0000:03:00.0", rows, reason)) << reason;
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().kind, "search");
    // A search row counts its searched nonces as its items, 4096 here.
    EXPECT_EQ(rows.back().items, fleettest::kSearchedNonces);
    EXPECT_EQ(rows.front().kind, "items");
    // One header line, then one line for each of the two sweeps.
    const std::vector<std::string> lines = testproc::lines(historyText(rows));
    ASSERT_EQ(lines.size(), 3u) << historyText(rows);
    EXPECT_TRUE(contains(lines[1], "PASS  6 runs, 0 failed, 0 items failed, median 1.00 k items/s")) << lines[1];
    // 3 missed plus 2 false gives 5; 4096 nonces in 0.002 s is 2,048,000 per second, shown as 2.05
    // MH/s, while the items sweep's runs at 1000 items/s give 1.00 k.
    EXPECT_TRUE(contains(lines[2], "FAIL  1 search run, 1 failed, 5 solutions missed or false, median 2.05 MH/s"))
        << lines[2];
}

TEST(HistoryListing, FirstFailureLastPassAndRateSweepBySweep) {
    // Every row is the same card with 64 items; a failing row has 8 failed items, and every row
    // has a rate.
    auto row = [](const char* time, const char* verdict, double rate) {
        HistoryRow r;
        r.time = time;
        r.card = "node1 0000:03:00.0";
        r.name = "gfx1030";
        r.verdict = verdict;
        r.items = 64;
        r.failures = std::string(verdict) == "fail" ? 8 : 0;
        r.hasRate = true;
        r.rate = rate;
        return r;
    };
    // Rows that share a time form one sweep: four sweeps, of which 12-01 and 12-03 hold two runs
    // each.
    const std::vector<HistoryRow> rows = {
        row("2026-12-01T00:00:00Z", "pass", 1000), row("2026-12-01T00:00:00Z", "pass", 3000),
        row("2026-12-02T00:00:00Z", "pass", 2000), row("2026-12-03T00:00:00Z", "fail", 500),
        row("2026-12-03T00:00:00Z", "pass", 700),  row("2026-12-04T00:00:00Z", "fail", 600)};
    const std::vector<std::string> lines = testproc::lines(historyText(rows));
    ASSERT_EQ(lines.size(), 5u);
    // 12-03 is the first sweep with a failed run; it also holds a pass, yet the last pass is
    // 12-02, the last sweep in which every run passed.
    EXPECT_TRUE(contains(lines[0], ": 4 sweeps, first failure 2026-12-03T00:00:00Z, last pass 2026-12-02T00:00:00Z"))
        << lines[0];
    // The median of 1000 and 3000 is 2000, shown as 2.00 k.
    EXPECT_TRUE(contains(lines[1], "2026-12-01T00:00:00Z  PASS  2 runs, 0 failed, 0 items failed, median 2.00 k"))
        << lines[1];
    // The 12-03 sweep's rates 500 and 700 give a median of 600, below a thousand and so shown
    // without k; its one failed run has 8 failed items.
    EXPECT_TRUE(contains(lines[3], "FAIL  2 runs, 1 failed, 8 items failed, median 600 items/s")) << lines[3];
}

}  // namespace
}  // namespace kernelsweep
