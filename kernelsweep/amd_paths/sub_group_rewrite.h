#pragma once
// The source rewrite that lets a device without sub-groups run a kernel's
// sub-group calls on the prelude's emulation. The emulation exchanges values
// through scratch in local memory, and OpenCL C declares local memory only at
// a kernel's own scope: so each kernel that makes such calls, directly or
// through functions it calls, declares the scratch, and each such function
// takes it as a last parameter, passed on at every call. The calls themselves
// stay as written: the prelude's macros give them the scratch by name.
//
// The functions, calls and places come from clang's syntax tree of the
// source (its JSON dump), never from the text. Every insertion stays on its
// line, so the user's line numbers hold.

#include <string>
#include <vector>

namespace kernelsweep::amd_paths {

// The scratch's name, in the rewritten source and in the prelude's macros.
inline constexpr const char* kSubGroupScratch = "kernelsweep_sub_groups";

struct SubGroupRewrite {
    bool usesSubGroups = false;        // a kernel reaches a sub-group built-in
    std::vector<std::string> kernels;  // the kernels that reach one, directly or through functions, by name
    std::string text;                  // the source with the scratch declared and passed
    // Empty, or why a call could not be given the scratch ("the call to
    // helper is in a macro or a header at line 12"); text is then the source unchanged.
    std::string unreachable;
    // Empty, or where a call that waits for the whole work-group may be
    // reached by only part of it ("line 12"); text is then the source unchanged.
    std::string notUniform;
};

// The built-ins of sub-groups whose emulation exchanges values through the scratch.
bool exchangesValues(const std::string& builtin);
// Every sub-group built-in the prelude emulates, those above and the rest.
bool isSubGroupBuiltin(const std::string& name);

// source: the user's text; syntaxTrees: clang's -ast-dump=json of exactly
// that text (given on standard input) under each macro set that may choose
// different lines. Insertions found under any of them are made (text under a
// branch the device does not compile is left out by its preprocessor).
SubGroupRewrite rewriteForSubGroups(const std::string& source, const std::vector<std::string>& syntaxTrees);

}  // namespace kernelsweep::amd_paths
