#pragma once
// A path's folder and file name, as the output files are checked and written beside each other.

#include <string>

namespace kernelsweep {

// The folder part of path: "." when it has none, "/" for a file in the root.
std::string folderOf(const std::string& path);

// The part after the last '/', or the whole path.
std::string nameOf(const std::string& path);

}  // namespace kernelsweep
