/*
 * Turns the merge's command-line arguments into the list of documents to read. An argument that is
 * not a folder is kept as given if it exists and is listed as missing if not. A folder adds the
 * .json entries directly in it that are not themselves folders, sorted by name and appended after
 * the paths from earlier arguments.
 */
#include "kernelsweep/fleet/document_paths.h"

#include <algorithm>
#include <filesystem>

namespace kernelsweep {

DocumentPaths documentPaths(const std::vector<std::string>& arguments) {
    namespace fs = std::filesystem;
    DocumentPaths paths;
    for (const std::string& argument : arguments) {
        std::error_code error;
        // When is_directory fails it reports an error and false, so the argument is handled as a
        // plain path, and exists then decides between files and missing.
        if (!fs::is_directory(argument, error)) {
            if (fs::exists(argument, error))
                paths.files.push_back(argument);
            else
                paths.missing.push_back(argument);
            continue;
        }
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(argument, error))
            if (entry.path().extension() == ".json" && !entry.is_directory(error))
                found.push_back(entry.path().string());
        // When listing the folder, or checking any one entry, sets the error, the whole folder
        // goes to missing, including the entries already found in it.
        if (error) {
            paths.missing.push_back(argument);
            continue;
        }
        // An empty folder ends the scan at once, and later arguments are not examined. The caller
        // refuses the whole merge whenever refused is set.
        if (found.empty()) {
            paths.refused = argument + " holds no .json document";
            return paths;
        }
        std::sort(found.begin(), found.end());
        paths.files.insert(paths.files.end(), found.begin(), found.end());
    }
    return paths;
}

}  // namespace kernelsweep
