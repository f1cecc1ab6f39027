#pragma once
// The lines kernelsweep prints on its report stream: the sweep's setting,
// one line per run with its details under it, and the verdicts. Each function
// returns whole lines, each ending in "\n".

#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/placement/run_placement.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

constexpr std::size_t kListedRanges = 4;  // failing ranges on a run's ranges line

// "kernelsweep 1.1.0: kernels.cl, kernels Init1 Init2, build options "..."".
std::string settingLine(const std::string& source, const std::vector<std::string>& kernels,
                        const std::string& buildOptions);

// "host NAME", and under Slurm the job, the array job and task, and the GPUs it assigned.
std::string placementLine(const RunPlacement& placement);

// Three lines (four without a PCI address): "device 0: "name", 2 compute units, work-groups up to 4096",
// "  platform "...", allocations up to 8 GiB, global memory 21.5 GiB" and
// "  VENDOR, driver VERSION, PCI dddd:bb:dd.f" (or "no PCI address from the
// platform", with what still tells the card apart on a line of its own, so
// that each line fits a terminal of 120 columns whatever the vendor's name).
std::string deviceLine(const DeviceInfo& device);

// The last of those lines (two without a PCI address), each starting "  ", ending in a newline.
std::string cardIdentityLines(const DeviceInfo& device);

// What the device says of a built kernel, once per kernel and device (the run
// lines leave it out): "kernel Init1 on device 0: private 1024 B per work-item, ...".
std::string kernelFiguresLine(const std::string& kernel, const DeviceInfo& device, const KernelFigures& figures);

// Under a kernel's figures, indented: a "warning:" line per argument declared
// with the other sign, and, when the device gave no argument types, that the
// signature was checked by count and size only. Empty when neither.
std::string signatureLines(const KernelFigures& figures);

// "scenario across-cache-end: generated Cache of 12345 Items, items 10265..14425 (4161), local 64", and
// under it, indented, what the scenario is for. The run lines name the scenario only.
std::string scenarioLine(const Scenario& scenario);

// The run line, its verdict first, and under it the first mismatches, the counts of
// unwritten items and of guard items written, the launches when more than one,
// and the hints.
std::string runLines(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, unsigned repeat);

// A hint found across runs, printed after the runs: "hint for Init1 on device 0, epoch0-tail: ...".
std::string lateHintLine(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, const Hint& hint);

// "device 0 "name": PASS, 8 of 8 runs pass": the device's verdict and its runs that pass, with
// runsPerDevice runs planned for each device.
std::string deviceVerdictLine(const DeviceInfo& device, const DeviceResult& result, std::size_t runsPerDevice);

// "host reference: 21378 items in 0.051 s, 419176 items/s".
std::string hostReferenceLine(std::uint64_t items, double seconds);

// The final line: "PASS: ...", "FAIL: ..." or, after SIGINT, "INTERRUPTED: ...", from the
// sweep's verdict and totals.
std::string finalVerdictLine(const SweepResult& result);

// "  failing ranges: wrong 10265..10328 (64), unwritten 14361..14425 (65), ... 3 more\n": the
// first `listed` ranges, and a note when they were coarsened; empty when there are none.
std::string rangesLine(const MismatchRanges& ranges, std::size_t listed = kListedRanges);

// "0x%08X".
std::string wordText(std::uint32_t word);

}  // namespace kernelsweep
