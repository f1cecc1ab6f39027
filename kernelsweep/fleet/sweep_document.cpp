/*
 * Reads one sweep document from JSON into a SweepDocument. readSweepDocument loads the bytes and
 * the file's time, and parseSweepDocument checks the root, the format version and the kind.
 * readPlacement then fills the host and scheduler fields. readCards builds one FleetCard per
 * device, with the runs whose device_index matches it. Required fields go through field, text and
 * count, which throw Shape. A Shape or any JSON library exception becomes the reason, and ok stays
 * false.
 */
#include "kernelsweep/fleet/sweep_document.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/document_format.h"

namespace kernelsweep {
namespace {

using Json = nlohmann::json;

// A field that must be there with its type; throws a line naming it otherwise.
struct Shape : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Asking for number_unsigned or number_float accepts any JSON number, since the library types 3 as
// unsigned, -3 as integer and 3.0 as float; other types must match exactly.
const Json& field(const Json& object, const char* name, Json::value_t type) {
    const auto found = object.find(name);
    const bool numberWanted = type == Json::value_t::number_unsigned || type == Json::value_t::number_float;
    if (found == object.end() || !(found->type() == type || (numberWanted && found->is_number())))
        throw Shape(std::string("no \"") + name + "\" of the right type");
    return *found;
}

std::string text(const Json& object, const char* name) {
    return field(object, name, Json::value_t::string).get<std::string>();
}

// A string field that may be absent or null (older documents, fields outside a scheduler).
std::string optionalText(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Accepts only a non-negative integer, so -1 and 2.5 are refused.
std::uint64_t count(const Json& object, const char* name) {
    const Json& value = field(object, name, Json::value_t::number_unsigned);
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
        throw Shape(std::string("\"") + name + "\" is not a count");
    return value.get<std::uint64_t>();
}

// A search run: every pass folded into one, its nonces verified, its
// solutions missed or false, its hash rate (0 when nothing was timed).
FleetRun searchRunOf(const Json& run) {
    // Search runs carry no pass number, so pass keeps its default.
    FleetRun parsed;
    parsed.kernel = text(run, "kernel");
    parsed.scenario = text(run, "scenario");
    parsed.verdict = text(run, "verdict");
    parsed.checked = count(field(run, "verified", Json::value_t::object), "nonces");
    const Json& solutions = field(run, "solutions", Json::value_t::object);
    // 2 missed and 1 false solutions give 3 failed items.
    parsed.failedItems = count(solutions, "missed_count") + count(solutions, "false_count");
    const Json& rate = field(field(run, "hash_rate", Json::value_t::object), "hashes_per_second",
                             Json::value_t::number_float);
    // A rate of 0 or below leaves rate empty, so the run counts as untimed.
    if (rate.get<double>() > 0) parsed.rate = rate.get<double>();
    return parsed;
}

// An item run counts each checked item that did not match, plus any item written outside. Checked
// 100, matching 97 and written_outside 2 give 5. A matching above checked counts no mismatches
// rather than wrapping the unsigned subtraction.
FleetRun runOf(const Json& run, const std::string& kind) {
    if (kind == "search") return searchRunOf(run);
    FleetRun parsed;
    parsed.kernel = text(run, "kernel");
    parsed.scenario = text(run, "scenario");
    parsed.pass = static_cast<unsigned>(count(run, "pass"));
    parsed.verdict = text(run, "verdict");
    parsed.checked = count(run, "checked");
    const std::uint64_t matching = count(run, "matching");
    const auto outside = run.find("written_outside");
    parsed.failedItems = (parsed.checked > matching ? parsed.checked - matching : 0) +
                         (outside != run.end() && outside->is_number_unsigned() ? outside->get<std::uint64_t>() : 0);
    // items_per_second is optional; when present, any number, 0 included, is kept as the rate.
    const auto rate = run.find("items_per_second");
    if (rate != run.end() && rate->is_number()) parsed.rate = rate->get<double>();
    return parsed;
}

// Every placement field is optional: a missing host or slurm object, or one that is not an object,
// leaves its fields empty.
void readPlacement(const Json& root, SweepDocument& document) {
    const auto host = root.find("host");
    if (host != root.end() && host->is_object()) document.placement.host = optionalText(*host, "name");
    const auto slurm = root.find("slurm");
    if (slurm == root.end() || !slurm->is_object()) return;
    SchedulerPlacement& placed = document.placement.scheduler;
    placed.jobId = optionalText(*slurm, "job_id");
    placed.arrayJobId = optionalText(*slurm, "array_job_id");
    placed.arrayTaskId = optionalText(*slurm, "array_task_id");
    placed.jobGpus = optionalText(*slurm, "job_gpus");
    placed.rocrVisibleDevices = optionalText(*slurm, "rocr_visible_devices");
    placed.gpuDeviceOrdinal = optionalText(*slurm, "gpu_device_ordinal");
}

void readCards(const Json& root, SweepDocument& document) {
    const Json& devices = field(root, "devices", Json::value_t::array);
    // A document whose verdict is "error" stopped early: it may lack runs, and each of its cards
    // takes "error" instead of its own verdict.
    const bool stoppedEarly = document.verdict == "error";
    static const Json kNoRuns = Json::array();
    // kNoRuns is static, so the reference bound here stays valid through the loop.
    const Json& runs = stoppedEarly && !root.contains("runs") ? kNoRuns : field(root, "runs", Json::value_t::array);
    for (const Json& device : devices) {
        if (!device.is_object()) throw Shape("a device that is not an object");
        FleetCard card;
        CardIdentity& identity = card.identity;
        identity.host = document.placement.host;
        identity.name = text(device, "name");
        identity.platform = optionalText(device, "platform");
        identity.vendor = optionalText(device, "vendor");
        identity.driverVersion = optionalText(device, "driver_version");
        identity.pciAddress = optionalText(device, "pci_address");
        identity.assignedGpu = optionalText(device, "assigned_gpu");
        identity.deviceIndex = static_cast<unsigned>(count(device, "index"));
        card.verdict = stoppedEarly ? "error" : text(device, "verdict");
        // All runs are scanned for each device and matched by device_index, so a run whose index
        // matches no device is dropped.
        for (const Json& run : runs) {
            if (!run.is_object()) throw Shape("a run that is not an object");
            if (count(run, "device_index") == identity.deviceIndex) card.runs.push_back(runOf(run, document.kind));
        }
        document.cards.push_back(std::move(card));
    }
}

// 0 when the file cannot be stat'ed.
std::int64_t fileTime(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_mtime) : 0;
}

}  // namespace

DocumentRead parseSweepDocument(const std::string& path, const std::string& bytes, std::int64_t fileEpochSeconds) {
    DocumentRead read;
    read.document.path = path;
    // Parsed without exceptions: bad input yields a discarded value.
    const Json root = Json::parse(bytes, nullptr, false);
    if (root.is_discarded()) {
        // Tell a document cut short from one that never was JSON.
        const std::size_t first = bytes.find_first_not_of(" \t\r\n");
        // A document starting "{" but cut off reads as cut short, one starting "<" as not JSON,
        // and whitespace only as empty.
        read.reason = first == std::string::npos ? "empty"
                      : bytes[first] == '{'     ? "not complete JSON (cut short?)"
                                                : "not JSON";
        return read;
    }
    SweepDocument& document = read.document;
    try {
        if (!root.is_object()) throw Shape("not an object");
        // A document without format_version is accepted and leaves formatVersion unset.
        if (root.contains("format_version")) {
            const Json& version = root["format_version"];
            if (!version.is_number_integer()) throw Shape("\"format_version\" is not a number");
            document.formatVersion = version.get<int>();
            // A newer format is refused, with both versions named, before any other field is read.
            if (*document.formatVersion > kSweepFormatVersion) {
                read.reason = "written in format version " + std::to_string(*document.formatVersion) +
                              ", newer than this kernelsweep reads (" + std::to_string(kSweepFormatVersion) + ")";
                return read;
            }
        }
        // Without a kind field the document keeps the kind it was built with.
        if (root.contains("kind")) {
            document.kind = text(root, "kind");
            if (document.kind != "items" && document.kind != "search")
                throw Shape("\"kind\" is \"" + document.kind + "\", neither \"items\" nor \"search\"");
        }
        document.verdict = text(root, "verdict");
        document.toolVersion = text(root, "version");
        document.sourceName = text(root, "source");
        document.buildOptions = text(root, "build_options");
        for (const Json& kernel : field(root, "kernels", Json::value_t::array)) {
            if (!kernel.is_string()) throw Shape("a kernel name that is not text");
            document.kernels.push_back(kernel.get<std::string>());
        }
        document.sourceHash = optionalText(root, "source_keccak256");
        document.error = optionalText(root, "error");
        readPlacement(root, document);
        readCards(root, document);
    } catch (const Shape& wrong) {
        read.reason = std::string("not a kernelsweep sweep document: ") + wrong.what();
        return read;
    } catch (const nlohmann::json::exception& wrong) {
        read.reason = std::string("not a kernelsweep sweep document: ") + wrong.what();
        return read;
    }
    // started is used only when parseIsoTime accepts it; otherwise the file's modification time is
    // used and formatted with isoTime.
    const std::string time = optionalText(root, "started");
    if (!time.empty() && parseIsoTime(time, document.epochSeconds)) {
        document.time = time;
    } else {
        document.epochSeconds = fileEpochSeconds;
        document.time = isoTime(fileEpochSeconds);
    }
    read.ok = true;
    return read;
}

DocumentRead readSweepDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only a failed stream that did not reach end of file is an error; a file that could not be
    // opened is one.
    if (!in && !in.eof()) {
        DocumentRead read;
        read.document.path = path;
        read.reason = "cannot be read";
        return read;
    }
    return parseSweepDocument(path, bytes, fileTime(path));
}

}  // namespace kernelsweep
