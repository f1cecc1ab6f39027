/*
 * Builds a sweep document as ordered JSON from a SyntheticSweep: each card gets one run per
 * scenario and kernel, its failing scenario fails on every kernel, and the card and document
 * verdicts follow from those runs. When withFormatVersion is false, it leaves out the format
 * version, source hash, start time and the devices' identity fields. The tests either dump it and
 * parse it back or change single fields first.
 */
#include "synthetic_documents.h"

namespace fleettest {

nlohmann::ordered_json syntheticDocument(const SyntheticSweep& sweep) {
    using Json = nlohmann::ordered_json;
    Json devices = Json::array(), runs = Json::array();
    bool anyFailed = false;
    for (const SyntheticCard& card : sweep.cards) {
        bool failed = false;
        for (unsigned s = 0; s < sweep.scenarios.size(); ++s)
            for (const std::string& kernel : sweep.kernels) {
                // Scenarios are matched by index, so the default ~0u matches none and the card
                // passes.
                const bool fails = s == card.failingScenario;
                failed |= fails;
                runs.push_back(Json{{"device_index", card.index},
                                    {"device", card.name},
                                    {"kernel", kernel},
                                    {"scenario", sweep.scenarios[s]},
                                    {"pass", 1},
                                    {"checked", kItemsPerRun},
                                    {"matching", kItemsPerRun - (fails ? kWrongItemsPerFailingRun : 0)},
                                    {"unwritten", 0},
                                    {"written_outside", 0},
                                    {"items_per_second", card.rate},
                                    {"verdict", fails ? "fail" : "pass"}});
            }
        anyFailed |= failed;
        Json device{{"index", card.index},
                    {"name", card.name},
                    {"platform", "AMD Accelerated Parallel Processing"},
                    {"compute_units", 60}};
        if (sweep.withFormatVersion) {
            device["vendor"] = "Advanced Micro Devices, Inc.";
            device["driver_version"] = "3590.0 (HSA1.1,LC)";
            // An empty address or GPU is written as JSON null.
            device["pci_address"] = card.pciAddress.empty() ? Json(nullptr) : Json(card.pciAddress);
            device["assigned_gpu"] = card.assignedGpu.empty() ? Json(nullptr) : Json(card.assignedGpu);
        }
        device["verdict"] = failed ? "fail" : "pass";
        devices.push_back(device);
    }
    // The document fails when any card failed.
    Json document{{"verdict", anyFailed ? "fail" : "pass"}};
    if (sweep.withFormatVersion) {
        document["format_version"] = 1;
        document["source_keccak256"] = sweep.sourceHash;
        document["started"] = sweep.time;
    }
    document["version"] = "1.1.0";
    document["source"] = "kernels.cl";
    document["build_options"] = sweep.buildOptions;
    document["kernels"] = sweep.kernels;
    document["host"] = Json{{"name", sweep.host}};
    if (!sweep.slurmJob.empty())
        document["slurm"] = Json{{"job_id", sweep.slurmJob}, {"array_job_id", sweep.slurmJob}, {"array_task_id", "0"}};
    document["devices"] = devices;
    document["runs"] = runs;
    return document;
}

}  // namespace fleettest
