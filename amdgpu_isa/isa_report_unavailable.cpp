// The ISA report in a build made without AMD's code object manager.
#include "amdgpu_isa/isa_report.h"
#include "kernelsweep/exit_status.h"

namespace amdgpu_isa {

bool available() {
    return false;
}

int runIsaReport(const IsaRequest&, std::FILE*, std::FILE* err, nlohmann::json*) {
    std::fprintf(err,
                 "kernelsweep: --isa needs AMD's code object manager (Debian package libamd-comgr-dev), "
                 "and this build was made without it\n");
    return kernelsweep::kExitUsage;
}

}  // namespace amdgpu_isa
