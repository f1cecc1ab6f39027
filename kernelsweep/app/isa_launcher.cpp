/*
 * Starts the separate kernelsweep-isa program in place of this process, with the same arguments.
 * It tries the executable's own folder first, then ../libexec/kernelsweep beside it.
 */
#include "kernelsweep/app/isa_launcher.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "kernelsweep/exit_status.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

// The folder of this program's executable, without the final slash; empty when unknown.
std::string programFolder() {
    std::vector<char> path(4096);
    // readlink does not terminate the text, so the length it returns sizes the string.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "";
    std::string text(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

}  // namespace

int runIsaProgram(int argc, char** argv) {
    const std::string folder = programFolder();
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int firstError = 0;
    for (const std::string& candidate :
         {folder + "/kernelsweep-isa", folder + "/../libexec/kernelsweep/kernelsweep-isa"}) {
        arguments[0] = const_cast<char*>(candidate.c_str());
        execv(candidate.c_str(), arguments.data());
        // execv returns only on failure. A later error other than ENOENT replaces the first, so a
        // missing file in one place does not hide why the other place failed.
        if (firstError == 0 || errno != ENOENT) firstError = errno;
    }
    opencl_host::diagnose("--isa: cannot start kernelsweep-isa beside %s: %s", folder.c_str(),
                          std::strerror(firstError));
    return kExitUsage;
}

}  // namespace kernelsweep
