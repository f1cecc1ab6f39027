#pragma once
// One report row: a kernel's resources on one target and its occupancy, as a
// line of text, as JSON, and the warning it deserves.
//
// Line format (one per target and kernel, fields separated by one space):
//   <target> <kernel> wave=<W> vgpr=<V> sgpr=<S> [agpr=<A>] scratch=<bytes per work-item>
//   lds=<bytes per work-group> vgpr_spill=<n> sgpr_spill=<n> local=<L> waves_per_simd=<n> limit=<name>
// agpr= appears on targets with accumulation registers (gfx908, gfx90a). limit
// is vgpr, sgpr, lds, wave_slots or workgroup_size; waves_per_simd and limit
// are "-" for a generation without an occupancy table.

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

#include "amdgpu_isa/kernel_resources.h"
#include "amdgpu_isa/occupancy.h"

namespace amdgpu_isa {

struct IsaRow {
    std::string target;   // as the user typed it ("gfx900")
    std::string isaName;  // the full name ("amdgcn-amd-amdhsa--gfx900")
    KernelResources kernel;
    bool targetHasAgprs = false;
    unsigned localSize = 0;
    std::optional<Occupancy> occupancy;  // nothing: no table for the generation
};

// The row's line, without a line feed.
std::string formatIsaLine(const IsaRow& row);

// The row's JSON object (the keys of the line, named as in the line's
// description: target, isa, kernel, wavefront_size, vgpr_count, sgpr_count,
// agpr_count, scratch_bytes, lds_bytes, vgpr_spill_count, sgpr_spill_count,
// max_flat_workgroup_size, required_workgroup_size, local_size, waves_per_simd,
// occupancy_limit, limits).
nlohmann::json isaRowJson(const IsaRow& row);

// "WARNING: ..." lines: one when the kernel cannot run at the local size, one
// when it spills or uses scratch memory; none otherwise.
std::vector<std::string> isaRowWarnings(const IsaRow& row);

}  // namespace amdgpu_isa
