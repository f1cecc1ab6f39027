// The ISA report in a build made without AMD's code object manager.
#include "amdgpu_isa/isa_report.h"

namespace amdgpu_isa {

bool available() {
    return false;
}

bool runIsaReport(const IsaRequest&, std::FILE*, std::FILE* err, nlohmann::json*) {
    std::fprintf(err,
                 "kernelsweep: --isa needs AMD's code object manager (Debian package libamd-comgr-dev), "
                 "and this build was made without it\n");
    return false;
}

}  // namespace amdgpu_isa
