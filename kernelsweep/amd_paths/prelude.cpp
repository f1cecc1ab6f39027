#include "kernelsweep/amd_paths/prelude.h"

#include <algorithm>

#include "kernelsweep/amd_paths/emulation_text.h"

namespace kernelsweep::amd_paths {
namespace {

void define(std::string& text, const std::string& name, const std::string& value) {
    // Guarded: a check device may predefine the same name (Oclgrind's compiler
    // defines cl_amd_media_ops), and a differing redefinition is a warning that
    // -Werror turns into a failed build.
    text += "#ifndef " + name + "\n#define " + name + " " + value + "\n#endif\n";
}

// A file name inside a string literal of the #line directive.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') continue;
        out += c;
    }
    return out + "\"";
}

}  // namespace

const char* featureName(Feature feature) {
    switch (feature) {
        case kTargetIdentity:
            return "__AMDGCN__";
        case kMediaOpsFeature:
            return kMediaOps;
        case kMediaOps2Feature:
            return kMediaOps2;
        case kBuiltins:
            return "__builtin_amdgcn";
        case kSubGroups:
            return "cl_khr_subgroups";
    }
    return "?";
}

Prelude makePrelude(AmdTarget target, unsigned features, const std::string& sourceName) {
    Prelude prelude;
    std::string& text = prelude.text;
    text = "/* Added before the kernel's source: the AMD target " + targetFacts(target).name +
           "'s macros and emulations of its functions. */\n";
    if (features & kTargetIdentity)
        for (const Macro& macro : targetFacts(target).identity)
            define(text, macro.name, macro.value);
    if (features & kMediaOpsFeature) define(text, kMediaOps, "1");
    if (features & kMediaOps2Feature) define(text, kMediaOps2, "1");
    // A kernel enables the extensions by pragma, which AMD's compiler knows and a
    // check device warns about as unknown.
    if (features & (kMediaOpsFeature | kMediaOps2Feature))
        text += "#pragma clang diagnostic ignored \"-Wignored-pragmas\"\n";
    if (features & (kMediaOpsFeature | kMediaOps2Feature | kBuiltins | kSubGroups)) text += kVectorOverloadMacros;
    if (features & kMediaOpsFeature) text += kMediaOpsFunctions;
    if (features & kMediaOps2Feature) text += kMediaOps2Functions;
    if (features & kBuiltins) text += kBuiltinFunctions;
    if (features & kSubGroups) {
        // What clang-15 defines for the target from OpenCL C 2.0 on (not
        // __opencl_c_subgroups); the emulation's sub-groups are the target's waves.
        text += "#if __OPENCL_C_VERSION__ >= 200\n";
        define(text, "cl_khr_subgroups", "1");
        define(text, "__opencl_subgroup_builtins", "1");
        text += "#endif\n#define KERNELSWEEP_SUB_GROUP_SIZE " + std::to_string(targetFacts(target).waveSize) + "\n";
        text += kSubGroupFunctions;
    }
    text += "#line 1 " + quoted(sourceName) + "\n";
    prelude.physicalLines = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n'));
    return prelude;
}

std::string withPrelude(const Prelude& prelude, const std::string& source) {
    return prelude.text + source;
}

unsigned userLine(const Prelude& prelude, unsigned physicalLine) {
    return physicalLine > prelude.physicalLines ? physicalLine - prelude.physicalLines : 0;
}

}  // namespace kernelsweep::amd_paths
