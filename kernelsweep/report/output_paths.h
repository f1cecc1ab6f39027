#pragma once
// A report file must never replace a file the run reads (the kernel source,
// the program itself) nor another report of the same run. Files are compared
// by what they are on disk (device and inode, links followed), never by the
// text of their paths: "kernels.cl", "./kernels.cl", a symbolic or a hard
// link to it are all the same file.

#include <string>
#include <vector>

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// A path and what it is to the run: "--json", "--html", "the source", "the program".
struct NamedPath {
    std::string what;
    std::string path;
};

// The one-line refusal (without the program's prefix) for the first output
// that is an input or an earlier output; empty when every output is a file of
// its own. "-" (standard output) is no file and never clashes.
std::string clashingOutput(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs);

// clashingOutput for the report files of options (--json, then --html)
// against what every run reads: the source and this program.
std::string clashingReportFile(const CommandLine& options);

// The file that path is, or would be once written: the device and inode of an
// existing file (links followed); for a file not yet there, the device and
// inode of its folder and its own name, a dangling link followed to where it points.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    std::string name;    // empty for an existing file
    bool known = false;  // false when neither the file nor its folder can be looked up

    bool operator==(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode && name == other.name;
    }
};
FileIdentity fileIdentity(const std::string& path);

}  // namespace kernelsweep
