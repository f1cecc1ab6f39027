/*
 * Finds, before any report is written, whether a report path names the same file as the source,
 * the running program or another report of the run. fileIdentity turns a path into a device and
 * inode, following links, and for a file not yet there uses its folder plus its name.
 * clashingOutput compares those identities, inputs first and then outputs in command-line order.
 * clashingReportFile gathers the paths from the command line.
 */
#include "kernelsweep/report/output_paths.h"
#include "kernelsweep/report/path_parts.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kernelsweep {
namespace {

// How many links a path is followed through before it counts as unresolvable (the kernel's own limit).
constexpr int kMostLinks = 40;

FileIdentity identityOf(const struct stat& status, const std::string& name) {
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.name = name;
    identity.known = true;
    return identity;
}

}  // namespace

FileIdentity fileIdentity(const std::string& path) {
    std::string at = path;
    // The loop runs at most kMostLinks + 1 times; a chain of links still unresolved after that
    // gives an unknown identity, which never clashes with anything.
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat status = {};
        if (::stat(at.c_str(), &status) == 0) return identityOf(status, "");
        // Not there: a dangling link is written where it points to; anything else is its folder and name.
        struct stat link = {};
        if (::lstat(at.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            std::string target(static_cast<std::size_t>(link.st_size) + 1, '\0');
            const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
            // A target that filled the whole buffer may have grown since lstat, so it is refused
            // rather than read cut short.
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return {};
            target.resize(static_cast<std::size_t>(length));
            // A relative target counts from the link's folder: "out/r.json" pointing to
            // "../r.json" becomes "out/../r.json".
            at = target.front() == '/' ? target : folderOf(at) + "/" + target;
            continue;
        }
        struct stat folder = {};
        if (::stat(folderOf(at).c_str(), &folder) != 0) return {};
        // For a missing "reports/a.json" this is the identity of "reports" with the name "a.json",
        // so "./reports/a.json" gives the same identity.
        return identityOf(folder, nameOf(at));
    }
    return {};
}

std::string clashingReportFile(const CommandLine& options) {
    std::vector<NamedPath> outputs;
    if (options.jsonPath) outputs.push_back({"--json", *options.jsonPath});
    if (options.htmlPath) outputs.push_back({"--html", *options.htmlPath});
    std::vector<NamedPath> inputs = {{"the source", options.sweep.source}};
    // Workers are this program started again, so it is read for as long as the run lasts.
    char program[4096];
    // readlink writes no terminating null, so the returned length bounds the text; when it fails,
    // the program is not compared at all.
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length > 0) inputs.push_back({"the program", std::string(program, static_cast<std::size_t>(length))});
    return clashingOutput(outputs, inputs);
}

std::string clashingOutput(const std::vector<NamedPath>& outputs, const std::vector<NamedPath>& inputs) {
    std::vector<std::pair<const NamedPath*, FileIdentity>> earlier;
    for (const NamedPath& input : inputs)
        earlier.emplace_back(&input, fileIdentity(input.path));
    // Entries before inputCount are inputs; those added later are outputs already checked, so the
    // message can tell the two apart.
    const std::size_t inputCount = earlier.size();
    for (const NamedPath& output : outputs) {
        if (output.path == "-") continue;
        const FileIdentity identity = fileIdentity(output.path);
        for (std::size_t i = 0; i < earlier.size(); ++i) {
            if (!(earlier[i].second == identity)) continue;
            const NamedPath& other = *earlier[i].first;
            const bool sameText = other.path == output.path;
            // For --json out.json and --html ./out.json: "cannot write --html ./out.json: it is
            // the same file as --json out.json, which the run writes too".
            return "cannot write " + output.what + " " + output.path + ": it is " +
                   (sameText ? "" : "the same file as ") + other.what + " " + other.path +
                   (i < inputCount ? ", which the run reads" : ", which the run writes too");
        }
        earlier.emplace_back(&output, identity);
    }
    return {};
}

}  // namespace kernelsweep
