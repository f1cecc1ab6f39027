/*
 * Splits a path at its last '/': "a/b/c" gives folder "a/b" and name "c"; "/x" gives folder "/";
 * "x" gives folder ".".
 */
#include "kernelsweep/report/path_parts.h"

namespace kernelsweep {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kernelsweep
