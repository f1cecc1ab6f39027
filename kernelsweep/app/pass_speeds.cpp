/*
 * Builds one PassSpeed for each run record that finished with checked items. Each record is paired
 * with its planned run, which supplies the kernel, scenario, pass and local size, and with its
 * device slot, which supplies the compute units.
 */
#include "kernelsweep/app/pass_speeds.h"

#include <algorithm>

namespace kernelsweep {

std::vector<PassSpeed> passSpeeds(const std::vector<RunRecord>& records, const SweepPlan& plan,
                                  const std::vector<DeviceInfo>& devices) {
    std::vector<PassSpeed> passes;
    for (const RunRecord& record : records) {
        // An interrupted or failed record, or one with no checked items, is skipped, so no pass
        // speed rests on a partial time.
        if (record.interrupted || !record.error.empty() || record.tally.checked == 0) continue;
        const PlannedRun& run = plan.runs[record.run];
        // A local size of 0 counts as 1, so the division below never divides by zero.
        const std::uint32_t local = std::max<std::uint32_t>(run.local.size, 1);
        PassSpeed pass;
        pass.deviceSlot = record.deviceSlot;
        pass.kernel = run.kernel;
        pass.scenario = run.scenario;
        pass.pass = run.pass;
        pass.items = record.tally.checked;
        pass.kernelSeconds = record.kernelSeconds;
        const std::uint32_t largest =
            record.launchItems.empty() ? 0 : *std::max_element(record.launchItems.begin(), record.launchItems.end());
        // Work-groups of the largest launch, rounded up: 1000 items at local 256 give 4. The sum
        // is taken in 64 bits, so adding local - 1 cannot overflow.
        pass.workGroups = (std::uint64_t{largest} + local - 1) / local;
        // A device slot past the end of the device list gives 0 compute units.
        pass.computeUnits = record.deviceSlot < devices.size() ? devices[record.deviceSlot].computeUnits : 0;
        pass.localSize = run.local.size;
        pass.localDeclared = run.local.declaredByKernel;
        passes.push_back(pass);
    }
    return passes;
}

}  // namespace kernelsweep
