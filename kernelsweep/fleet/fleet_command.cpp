/*
 * Runs the two fleet commands that runFleetCommandIfAsked picks from argv[1]. runMerge parses its
 * options with CLI11 and resolves the document paths. It then opens the history database and both
 * output files before any document is read, so every refusal comes first. After that it reads,
 * merges, adds the report to the history, commits the JSON and HTML and prints the text summary.
 * runHistory opens an existing database and prints its rows. A SIGINT handler sets a file-scope
 * flag, which runMerge polls between documents and the history add polls between rows; once the
 * flag is set, the command ends by raising SIGINT again with the default action.
 */
#include "kernelsweep/fleet/fleet_command.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/fleet/document_paths.h"
#include "kernelsweep/fleet/fleet_reports.h"
#include "kernelsweep/fleet/history_listing.h"
#include "kernelsweep/fleet/run_history.h"
#include "kernelsweep/report/output_files.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

// Written only by noteInterrupt. As a volatile sig_atomic_t it can be set from the handler and
// read by the loops without other synchronisation.
volatile std::sig_atomic_t interrupted = 0;

void noteInterrupt(int) {
    interrupted = 1;
}

// SIGINT during a merge stops it between documents or rows; the history's
// transaction is rolled back and the program then ends by the signal.
struct InterruptWatch {
    // Holds the SIGINT action in force before construction. Both the destructor and endBySignal
    // put it back.
    struct sigaction previous {};
    InterruptWatch() {
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous);
    }
    ~InterruptWatch() { sigaction(SIGINT, &previous, nullptr); }
    // Restores the earlier action, then forces SIG_DFL so that raise ends the process by SIGINT
    // itself. stdout is flushed first because a default signal death does not flush stdio buffers.
    // The 130 is returned only if raise comes back.
    int endBySignal() {
        sigaction(SIGINT, &previous, nullptr);
        std::signal(SIGINT, SIG_DFL);
        std::fflush(stdout);
        std::raise(SIGINT);
        return kExitInterrupted;
    }
};

struct MergeOptions {
    std::vector<std::string> paths;
    std::string json, html, history;
};

// Parses args (the words after the command's); returns a status to end with, if any.
std::optional<int> parse(CLI::App& app, std::vector<std::string> args) {
    // CLI11's vector overload of parse takes the arguments in reverse order, with the first word
    // last.
    std::reverse(args.begin(), args.end());
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return kExitPass;
    } catch (const CLI::ParseError& error) {
        opencl_host::diagnose("%s: %s (see %s --help)", app.get_name().c_str(), error.what(), app.get_name().c_str());
        return kExitUsage;
    }
    return std::nullopt;
}

int runMerge(const std::vector<std::string>& args) {
    MergeOptions options;
    CLI::App app{"Merges sweeps' JSON documents (kernelsweep --json) into one fleet report: one line per card "
                 "(host, PCI address, name, verdict, items checked, failures, median rate) and the fleet's verdict. "
                 "Documents of the same source, kernels and build options are merged; others are reported apart. "
                 "A card seen in two documents keeps the later one.\n"
                 "Exit status: 0 every card passed, 1 a card failed, 2 a document was left out (named) or the "
                 "merge could not start, 130 SIGINT.",
                 "kernelsweep merge"};
    app.add_option("documents", options.paths, "JSON documents, or folders whose .json files are read")
        ->required()
        ->type_name("FILE|DIR");
    app.add_option("--json", options.json, "also write the fleet report as JSON to FILE (- for standard output)")
        ->type_name("FILE");
    app.add_option("--html", options.html, "also write a page: per card its line and a cell per scenario")
        ->type_name("FILE");
    app.add_option("--history", options.history,
                   "add every merged run to this SQLite database (made when missing), in one transaction")
        ->type_name("FILE.db");
    if (std::optional<int> status = parse(app, args)) return *status;

    // A refused folder stops the merge here, before the history or any output file is touched.
    const DocumentPaths paths = documentPaths(options.paths);
    if (!paths.refused.empty()) {
        opencl_host::diagnose("merge: %s", paths.refused.c_str());
        return kExitUsage;
    }
    // Everything that can be refused is refused before anything is read or written.
    std::unique_ptr<RunHistory> history;
    // The database is opened up front, so a history that cannot be opened refuses the merge with
    // status 2 before any document is read.
    if (!options.history.empty()) {
        std::string reason;
        history = RunHistory::open(options.history, reason);
        if (!history) {
            opencl_host::diagnose("merge: --history %s: %s", options.history.c_str(), reason.c_str());
            return kExitUsage;
        }
    }
    // Each requested output is opened now and committed only after the merge, so a bad path is
    // refused early. The loop copies each tuple, and the pointer in it reaches the real
    // ReportFile.
    ReportFile jsonFile, htmlFile;
    for (auto [file, path, name] : {std::make_tuple(&jsonFile, options.json, "--json"),
                                    std::make_tuple(&htmlFile, options.html, "--html")}) {
        std::string reason;
        if (!path.empty() && !file->open(path, reason)) {
            opencl_host::diagnose("merge: %s %s: %s", name, path.c_str(), reason.c_str());
            return kExitUsage;
        }
    }

    // Installed only after every refusal. A SIGINT that arrives earlier meets whatever handler was
    // in force before.
    InterruptWatch watch;
    std::vector<SweepDocument> documents;
    std::vector<LeftOut> leftOut;
    // Paths that named nothing become left-out entries first, ahead of the documents that fail to
    // read.
    for (const std::string& missing : paths.missing)
        leftOut.push_back(LeftOut{missing, "no such file or folder"});
    for (const std::string& path : paths.files) {
        // Checked before each read, so an interrupt stops the merge between documents; the check
        // after the loop catches one during the last read.
        if (interrupted) return watch.endBySignal();
        DocumentRead read = readSweepDocument(path);
        if (read.ok)
            documents.push_back(std::move(read.document));
        else
            leftOut.push_back(LeftOut{path, read.reason});
    }
    if (interrupted) return watch.endBySignal();
    for (const LeftOut& left : leftOut)
        opencl_host::diagnose("merge: %s left out: %s", left.path.c_str(), left.reason.c_str());
    // Every left-out path is diagnosed before the merge, and the merge still goes on with the
    // documents that were read.
    const FleetReport report = mergeFleet(std::move(documents), std::move(leftOut));

    // The history is written before any report file. A failed add returns 2 with nothing
    // committed. The lambda lets add poll the flag, and on an interrupt its transaction is rolled
    // back.
    if (history) {
        unsigned rows = 0;
        std::string reason;
        const RunHistory::Added added = history->add(report, [] { return interrupted != 0; }, rows, reason);
        if (added == RunHistory::Added::interrupted) return watch.endBySignal();
        if (added == RunHistory::Added::failed) {
            opencl_host::diagnose("merge: --history %s: nothing added: %s", options.history.c_str(), reason.c_str());
            return kExitUsage;
        }
    }
    std::string reason;
    // With --json -, the JSON goes to standard output, so the text summary moves to standard error
    // to leave stdout holding only the JSON.
    const bool jsonToStdout = options.json == "-";
    if (!options.json.empty() && !jsonFile.commit(fleetJson(report).dump(2) + "\n", reason)) {
        opencl_host::diagnose("merge: --json %s: %s", options.json.c_str(), reason.c_str());
        return kExitUsage;
    }
    if (!options.html.empty() && !htmlFile.commit(fleetPage(report), reason)) {
        opencl_host::diagnose("merge: --html %s: %s", options.html.c_str(), reason.c_str());
        return kExitUsage;
    }
    const std::string text = fleetText(report);
    std::fputs(text.c_str(), jsonToStdout ? stderr : stdout);
    if (!streamWritten(jsonToStdout ? stderr : stdout, reason)) {
        opencl_host::diagnose("merge: cannot write the report: %s", reason.c_str());
        return kExitUsage;
    }
    // Reached after every output was written. The status still becomes 2 when some document was
    // left out.
    return fleetExitStatus(report);
}

int runHistory(const std::vector<std::string>& args) {
    std::string path, card;
    CLI::App app{"Reads the run history that kernelsweep merge --history keeps: per card its first failure, its "
                 "last pass and its rate sweep after sweep.",
                 "kernelsweep history"};
    app.add_option("database", path, "the SQLite database")->required()->type_name("FILE.db");
    app.add_option("--card", card, "one card only: its PCI address (on every host), or its key (\"host PCI\")")
        ->type_name("PCI");
    if (std::optional<int> status = parse(app, args)) return *status;
    // Checked with stat first, because the open that merge uses makes a missing database; without
    // this check, reading a wrong path would create an empty one.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        opencl_host::diagnose("history: %s: no such file", path.c_str());
        return kExitUsage;
    }
    std::string reason;
    std::unique_ptr<RunHistory> history = RunHistory::open(path, reason);
    std::vector<HistoryRow> rows;
    if (!history || !history->rows(card, rows, reason)) {
        opencl_host::diagnose("history: %s: %s", path.c_str(), reason.c_str());
        return kExitUsage;
    }
    // An empty history, or a --card that matches nothing, ends with status 1 rather than an empty
    // listing.
    if (rows.empty()) {
        opencl_host::diagnose("history: %s holds no run%s", path.c_str(),
                              card.empty() ? "" : (" of card " + card).c_str());
        return kExitFail;
    }
    std::fputs(historyText(rows).c_str(), stdout);
    if (!streamWritten(stdout, reason)) {
        opencl_host::diagnose("history: cannot write the listing: %s", reason.c_str());
        return kExitUsage;
    }
    return kExitPass;
}

}  // namespace

// Returns nullopt when there is no argv[1] or when it names neither command, which leaves argv for
// the caller to handle otherwise.
std::optional<int> runFleetCommandIfAsked(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    // Only the words after the command word are passed on, so each command's parser never sees
    // argv[0] or argv[1].
    const std::vector<std::string> rest(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "merge") == 0) return runMerge(rest);
    if (std::strcmp(argv[1], "history") == 0) return runHistory(rest);
    return std::nullopt;
}

}  // namespace kernelsweep
