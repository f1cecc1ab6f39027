#pragma once
// The script of a fake OpenCL layer in a file, for a tool run as a separate
// process. One directive per line; blank lines and lines starting with '#'
// are skipped; text fields use the escapes of escaping.h (\xNN).
//
//   platform <gpuCount> <cpuCount> <name>    a platform; the name is the rest of the line
//   fail <function> <occurrence> <status>    see FailRule; occurrence 0 fails every call
//   build-log <text>                         the build log; the rest of the line
//   kernel <name> nothing|fill|sequence|crash <hex value>
//                                            a kernel the built program holds
//   figures <kernel> <private> <local> <work-group size> global|constant
//                                            what that kernel (named before) reports
//   device-limits <local memory> <constant buffer>
//                                            every device's limits, in bytes
//   arg-info-needs-option                    argument information only from builds
//                                            with -cl-kernel-arg-info
//
// A file with no "platform" line has no platform; one with no "kernel" line
// builds programs that hold no kernel. Kernel figures and device limits not in
// the file keep the defaults of Script.

#include <string>

#include "test_equipment/fake_opencl/fake_opencl.h"

namespace fakecl {

std::string formatScript(const Script& script);

// Parses text into script (replacing its platforms and kernels). Returns false
// with a message naming the line when a line is not understood.
bool parseScript(const std::string& text, Script& script, std::string& error);

bool readScriptFile(const std::string& path, Script& script, std::string& error);

}  // namespace fakecl
