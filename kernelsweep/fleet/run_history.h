#pragma once
// Every merged run of every card, kept in a SQLite database so that a card's
// first failure and its rate over time can be read back. One writer: the
// merge, once per fleet, never the sweeps themselves (SQLite on a shared
// network folder is not safe for many writers). Each merge is one
// transaction: an interrupted or failed merge leaves the database as it was.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/fleet/fleet_merge.h"

struct sqlite3;

namespace kernelsweep {

// The schema this program writes. A database of an older schema is upgraded
// in place; one of a newer schema is refused.
constexpr int kHistorySchemaVersion = 3;

// The statements that take a database from schema version i to i + 1, for
// every i below kHistorySchemaVersion.
const std::vector<std::string>& historyMigrations();

struct HistoryRow {
    std::string time;
    std::string host;
    std::string card;  // cardKey
    std::string pciAddress;
    std::string name;
    std::string vendor;
    std::string driverVersion;
    std::string kernel;
    std::string scenario;
    unsigned pass = 0;
    std::string verdict;
    std::string kind = "items";  // "search": items are nonces verified, failures solutions missed or false, the
                                 // rate hashes per second
    std::uint64_t items = 0;
    std::uint64_t failures = 0;  // items that failed
    bool hasRate = false;
    double rate = 0;
    std::string sourceHash;
    std::string slurmJob;
};

class RunHistory {
  public:
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    // Opens the database at path, making it when there is none. Refused, with
    // the reason and nothing written: a file that is not a SQLite database, a
    // database of something else, one of a newer schema (both versions named).
    // An older schema is upgraded in one transaction.
    static std::unique_ptr<RunHistory> open(const std::string& path, std::string& reason);

    enum class Added { added, interrupted, failed };
    // Adds every run of every card of the report in one transaction; a run
    // already held (same card, sweep time, kernel, scenario and pass) is not
    // added twice. stop is asked between rows: when it says yes, the
    // transaction is rolled back. rowsAdded: the rows that are new.
    Added add(const FleetReport& report, const std::function<bool()>& stop, unsigned& rowsAdded, std::string& reason);

    // Every row, by card and time; with card not empty, only rows whose PCI
    // address or card key is card.
    bool rows(const std::string& card, std::vector<HistoryRow>& out, std::string& reason);

    int schemaVersion() const { return schemaVersion_; }

  private:
    RunHistory() = default;
    sqlite3* db_ = nullptr;
    int schemaVersion_ = 0;
};

}  // namespace kernelsweep
