#include "kernelsweep/fleet/run_history.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

namespace kernelsweep {
namespace {

// Statements prepared once and finalised on every road out.
class Statement {
  public:
    // ok_ is false when preparing failed; statement_ may then be null, which sqlite3_finalize
    // accepts.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(statement_); }
    // Copying is deleted so that one statement is never finalised twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return ok_; }
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

// sqlite3_exec runs every statement in the string in turn. On failure its own message is preferred
// over the connection's, and it is freed either way; sqlite3_free accepts null.
bool execute(sqlite3* db, const std::string& sql, std::string& reason) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    reason = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Reads column 0 of the first row. A query that prepares but yields no row fails too.
bool integerQuery(sqlite3* db, const char* sql, int& value, std::string& reason) {
    Statement query(db, sql);
    if (!query.ok() || sqlite3_step(query.get()) != SQLITE_ROW) {
        reason = sqlite3_errmsg(db);
        return false;
    }
    value = sqlite3_column_int(query.get(), 0);
    return true;
}

// A file that exists and is not empty must start with SQLite's header;
// checked before SQLite opens it, so that nothing is ever written to it.
bool looksLikeSqlite(const std::string& path, std::string& reason) {
    struct stat status {};
    // A path that cannot be stat'ed is left for SQLite to create. If it cannot, the error comes
    // from sqlite3_open_v2.
    if (stat(path.c_str(), &status) != 0) return true;  // a new database
    if (!S_ISREG(status.st_mode)) {
        reason = "not a regular file";
        return false;
    }
    // SQLite treats an empty file as a new database, so it is accepted.
    if (status.st_size == 0) return true;
    // The literal is 15 characters plus its terminating zero byte, so all 16 bytes take part in
    // the comparison.
    static const char kHeader[16] = "SQLite format 3";
    char header[16] = {};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than 16 bytes fails the read and is refused.
    if (!in.read(header, sizeof header) || std::memcmp(header, kHeader, sizeof header) != 0) {
        reason = "not a SQLite database";
        return false;
    }
    return true;
}

// NULL columns, such as an absent pci_address, read as an empty string.
std::string columnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the bind. With
// nullWhenEmpty set, an empty string is stored as NULL.
void bindText(sqlite3_stmt* statement, int index, const std::string& text, bool nullWhenEmpty = false) {
    if (nullWhenEmpty && text.empty())
        sqlite3_bind_null(statement, index);
    else
        sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// The entry at index i takes the schema from version i to i + 1, and open runs the entries from
// the current version upward. A new schema therefore needs a new entry at the end and a higher
// kHistorySchemaVersion.
const std::vector<std::string>& historyMigrations() {
    static const std::vector<std::string> migrations = {
        // 0 -> 1: one row per run of a card.
        "CREATE TABLE runs ("
        " id INTEGER PRIMARY KEY,"
        " time TEXT NOT NULL,"  // when the sweep ended, UTC, ISO 8601
        " host TEXT NOT NULL,"
        " card TEXT NOT NULL,"  // the card's key: host and PCI address, or host, platform, index and GPU
        " pci_address TEXT,"
        " name TEXT NOT NULL,"
        " vendor TEXT NOT NULL,"
        " driver_version TEXT NOT NULL,"
        " kernel TEXT NOT NULL,"
        " scenario TEXT NOT NULL,"
        " pass INTEGER NOT NULL,"
        " verdict TEXT NOT NULL,"
        " items INTEGER NOT NULL,"
        " failures INTEGER NOT NULL,"  // items that failed
        " rate REAL,"                  // items per second; NULL for a run that produced nothing
        " UNIQUE (card, time, kernel, scenario, pass));",
        // 1 -> 2: what was run and under which job, and a card's rows found without a scan.
        "ALTER TABLE runs ADD COLUMN source_keccak256 TEXT;"
        "ALTER TABLE runs ADD COLUMN slurm_job TEXT;"
        "CREATE INDEX runs_by_card ON runs (card, time);",
        // 2 -> 3: search runs beside dataset runs, counted in nonces, solutions and hashes per second.
        "ALTER TABLE runs ADD COLUMN kind TEXT NOT NULL DEFAULT 'items';",
    };
    return migrations;
}

// Also runs when open gives up after sqlite3_open_v2, since the local unique_ptr is destroyed,
// closing that connection.
RunHistory::~RunHistory() {
    sqlite3_close(db_);
}

std::unique_ptr<RunHistory> RunHistory::open(const std::string& path, std::string& reason) {
    // The header check comes first, so a file that is not SQLite is never handed to
    // sqlite3_open_v2 with write access.
    if (!looksLikeSqlite(path, reason)) return nullptr;
    std::unique_ptr<RunHistory> history(new RunHistory());
    if (sqlite3_open_v2(path.c_str(), &history->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 usually returns a handle even on failure, and that handle carries the
        // error text.
        reason = history->db_ ? sqlite3_errmsg(history->db_) : "cannot be opened";
        return nullptr;
    }
    sqlite3* db = history->db_;
    // Waits up to 10 seconds for another connection's lock before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    int version = 0;
    if (!integerQuery(db, "PRAGMA user_version", version, reason)) return nullptr;
    // Refused before anything is written: a database of version 4 against kHistorySchemaVersion 3
    // is left as it is.
    if (version > kHistorySchemaVersion) {
        reason = "its schema version is " + std::to_string(version) + ", newer than this kernelsweep's (" +
                 std::to_string(kHistorySchemaVersion) + ")";
        return nullptr;
    }
    int ours = 0, tables = 0;
    if (!integerQuery(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'runs'", ours, reason) ||
        !integerQuery(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", tables, reason))
        return nullptr;
    // Version 0 with any table is a foreign database, and a database with a version must hold the
    // runs table. A fresh file has version 0 and no tables and goes on to the migrations.
    if ((version == 0 && tables != 0) || (version > 0 && ours != 1)) {
        reason = "a SQLite database of something else (no run history of schema version " + std::to_string(version) +
                 ")";
        return nullptr;
    }
    if (version < kHistorySchemaVersion) {
        // The migrations and the version bump form one script. From version 1 it runs steps 1 and
        // 2, sets user_version to 3 and commits. A failure anywhere keeps the old schema.
        std::string sql = "BEGIN IMMEDIATE;";
        for (int step = version; step < kHistorySchemaVersion; ++step)
            sql += historyMigrations()[static_cast<std::size_t>(step)];
        sql += "PRAGMA user_version = " + std::to_string(kHistorySchemaVersion) + ";COMMIT;";
        if (!execute(db, sql, reason)) {
            std::string ignored;
            // The rollback's own error is dropped so that reason keeps the first cause.
            execute(db, "ROLLBACK", ignored);
            reason = "cannot upgrade it from schema version " + std::to_string(version) + ": " + reason;
            return nullptr;
        }
    }
    history->schemaVersion_ = kHistorySchemaVersion;
    return history;
}

RunHistory::Added RunHistory::add(const FleetReport& report, const std::function<bool()>& stop, unsigned& rowsAdded,
                                  std::string& reason) {
    // rowsAdded stays 0 on every outcome but Added::added.
    rowsAdded = 0;
    // IMMEDIATE takes the write lock at once, so a second writer waits in the busy timeout rather
    // than failing partway through.
    if (!execute(db_, "BEGIN IMMEDIATE", reason)) return Added::failed;
    // OR IGNORE skips a row that clashes with the UNIQUE (card, time, kernel, scenario, pass) key,
    // so merging the same documents twice adds nothing.
    Statement insert(db_,
                     "INSERT OR IGNORE INTO runs (time, host, card, pci_address, name, vendor, driver_version, kernel,"
                     " scenario, pass, verdict, items, failures, rate, source_keccak256, slurm_job, kind)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
    // Every failure after BEGIN goes through this lambda: the transaction is rolled back and the
    // count cleared.
    auto rollBack = [&](Added outcome) {
        std::string ignored;
        execute(db_, "ROLLBACK", ignored);
        rowsAdded = 0;
        return outcome;
    };
    if (!insert.ok()) {
        reason = sqlite3_errmsg(db_);
        return rollBack(Added::failed);
    }
    // kNoRun has no kernel, scenario or rate and pass 0, so a card without runs still writes one
    // row carrying its own verdict.
    static const FleetRun kNoRun{};  // a card whose sweep stopped before its runs still leaves its verdict
    for (const FleetGroup& group : report.groups)
        for (const CardSummary& card : group.cards) {
            const CardIdentity& id = card.identity;
            const SchedulerPlacement& slurm = card.placement.scheduler;
            // An array job is stored as array job id, underscore, task id, as in "100_3".
            // Otherwise the plain job id is stored, and NULL when that is empty.
            const std::string job = slurm.arrayJobId.empty() ? slurm.jobId
                                                             : slurm.arrayJobId + "_" + slurm.arrayTaskId;
            std::vector<const FleetRun*> runs;
            for (const FleetRun& run : card.runList)
                runs.push_back(&run);
            if (runs.empty()) runs.push_back(&kNoRun);
            for (const FleetRun* run : runs) {
                // stop is asked before each row, so an interruption discards only this merge's
                // rows.
                if (stop && stop()) {
                    reason = "interrupted";
                    return rollBack(Added::interrupted);
                }
                sqlite3_stmt* s = insert.get();
                bindText(s, 1, card.time);
                bindText(s, 2, id.host);
                bindText(s, 3, card.key);
                bindText(s, 4, id.pciAddress, true);
                bindText(s, 5, id.name);
                bindText(s, 6, id.vendor);
                bindText(s, 7, id.driverVersion);
                bindText(s, 8, run->kernel);
                bindText(s, 9, run->scenario);
                sqlite3_bind_int(s, 10, static_cast<int>(run->pass));
                // The placeholder row takes the card's verdict, and a real run takes its own.
                bindText(s, 11, run == &kNoRun ? card.verdict : run->verdict);
                sqlite3_bind_int64(s, 12, static_cast<sqlite3_int64>(run->checked));
                sqlite3_bind_int64(s, 13, static_cast<sqlite3_int64>(run->failedItems));
                if (run->rate)
                    sqlite3_bind_double(s, 14, *run->rate);
                else
                    sqlite3_bind_null(s, 14);
                bindText(s, 15, group.sourceHash, true);
                bindText(s, 16, job, true);
                bindText(s, 17, group.kind);
                if (sqlite3_step(s) != SQLITE_DONE) {
                    reason = sqlite3_errmsg(db_);
                    return rollBack(Added::failed);
                }
                // sqlite3_changes is 0 for an ignored duplicate, so only new rows are counted.
                rowsAdded += static_cast<unsigned>(sqlite3_changes(db_));
                // Resetting and clearing the bindings prepares the one statement for the next row,
                // so no value of this row carries over.
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        }
    // A failed COMMIT is also followed by a ROLLBACK and reported as failed.
    if (!execute(db_, "COMMIT", reason)) return rollBack(Added::failed);
    return Added::added;
}

bool RunHistory::rows(const std::string& card, std::vector<HistoryRow>& out, std::string& reason) {
    // With an empty card, ?1 = '' lets every row match; otherwise a row matches by its PCI address
    // or its card key. The ORDER BY keeps each card's rows together and in time order, as
    // historyText needs.
    Statement query(db_,
                    "SELECT time, host, card, pci_address, name, vendor, driver_version, kernel, scenario, pass,"
                    " verdict, items, failures, rate, source_keccak256, slurm_job, kind FROM runs"
                    " WHERE ?1 = '' OR pci_address = ?1 OR card = ?1 ORDER BY host, card, time, kernel, scenario, pass");
    if (!query.ok()) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    bindText(query.get(), 1, card);
    int step;
    while ((step = sqlite3_step(query.get())) == SQLITE_ROW) {
        sqlite3_stmt* s = query.get();
        HistoryRow row;
        row.time = columnText(s, 0);
        row.host = columnText(s, 1);
        row.card = columnText(s, 2);
        row.pciAddress = columnText(s, 3);
        row.name = columnText(s, 4);
        row.vendor = columnText(s, 5);
        row.driverVersion = columnText(s, 6);
        row.kernel = columnText(s, 7);
        row.scenario = columnText(s, 8);
        row.pass = static_cast<unsigned>(sqlite3_column_int(s, 9));
        row.verdict = columnText(s, 10);
        row.items = static_cast<std::uint64_t>(sqlite3_column_int64(s, 11));
        row.failures = static_cast<std::uint64_t>(sqlite3_column_int64(s, 12));
        // hasRate tells a NULL rate from a stored 0, since sqlite3_column_double reads NULL as
        // 0.0.
        row.hasRate = sqlite3_column_type(s, 13) != SQLITE_NULL;
        row.rate = sqlite3_column_double(s, 13);
        row.sourceHash = columnText(s, 14);
        row.slurmJob = columnText(s, 15);
        row.kind = columnText(s, 16);
        out.push_back(std::move(row));
    }
    // Any step result other than SQLITE_DONE is an error; rows read before it stay in out.
    if (step != SQLITE_DONE) {
        reason = sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

}  // namespace kernelsweep
