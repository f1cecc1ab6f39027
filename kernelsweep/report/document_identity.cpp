/*
 * Builds the identity fields every JSON document of a run carries, with textOrNull turning empty
 * strings into nulls throughout. addDocumentSetting writes the run's setting into a document, and
 * slurmJson writes its scheduler job. deviceIdentityJson writes one device together with the card
 * identity derived from it and the run's placement.
 */
#include "kernelsweep/report/document_identity.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/placement/card_identity.h"
#include "kernelsweep/report/document_format.h"
#include "kernelsweep/version.h"

namespace kernelsweep {

using Json = nlohmann::ordered_json;

Json textOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

Json slurmJson(const SchedulerPlacement& slurm) {
    // Outside a scheduler the whole field is null, not an object of nulls; job_id is written as it
    // stands.
    if (!slurm.underScheduler()) return nullptr;
    return Json{{"job_id", slurm.jobId},
                {"array_job_id", textOrNull(slurm.arrayJobId)},
                {"array_task_id", textOrNull(slurm.arrayTaskId)},
                {"job_gpus", textOrNull(slurm.jobGpus)},
                {"rocr_visible_devices", textOrNull(slurm.rocrVisibleDevices)},
                {"gpu_device_ordinal", textOrNull(slurm.gpuDeviceOrdinal)}};
}

// ordered_json keeps insertion order, so new keys follow the document's own. A key already present
// keeps its place and only takes the new value.
void addDocumentSetting(Json& document, const SweepSetting& setting) {
    document["format_version"] = kSweepFormatVersion;
    document["version"] = kVersion;
    document["started"] = setting.placement.startedAt;
    document["source"] = setting.sweep.source;
    // An empty sourceHash is written as null.
    document["source_keccak256"] = textOrNull(setting.sourceHash);
    document["build_options"] = setting.sweep.buildOptions;
    document["kernels"] = setting.sweep.kernels;
    document["platform"] = setting.sweep.selection.platform;
    document["device_selection"] = setting.sweep.selection.device;
    document["device_type"] = setting.sweep.selection.type;
    document["repeat"] = setting.sweep.repeat;
    document["slurm"] = slurmJson(setting.placement.scheduler);
}

Json deviceIdentityJson(const DeviceInfo& device, const RunPlacement& placement) {
    // The card identity fills assigned_gpu, card and identity_note; empty texts among them become
    // null.
    const CardIdentity card = cardIdentityOf(device, placement);
    return Json{{"index", device.index},
                {"name", device.name},
                {"platform", device.platformName},
                {"vendor", device.vendor},
                {"driver_version", device.driverVersion},
                {"pci_address", textOrNull(device.pciAddress)},
                {"assigned_gpu", textOrNull(card.assignedGpu)},
                {"card", cardKey(card)},
                {"identity_note", textOrNull(identityNote(card))},
                {"compute_units", device.computeUnits},
                {"max_work_group_size", device.maxWorkGroupSize},
                {"max_alloc_bytes", device.maxAllocBytes},
                {"global_mem_bytes", device.globalMemBytes}};
}

}  // namespace kernelsweep
