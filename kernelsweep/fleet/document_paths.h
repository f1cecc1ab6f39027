#pragma once
// The documents a merge reads, from the files and folders named on its
// command line: a file as it is, a folder as the .json files directly in it,
// in name order.

#include <string>
#include <vector>

namespace kernelsweep {

struct DocumentPaths {
    std::vector<std::string> files;
    std::vector<std::string> missing;  // arguments that name nothing readable
    std::string refused;               // a folder without any .json file: the merge does not start
};

DocumentPaths documentPaths(const std::vector<std::string>& arguments);

}  // namespace kernelsweep
