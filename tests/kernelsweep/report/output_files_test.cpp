// A report file replaced in place keeps the permissions the user gave it, a
// file the user may not write is refused before any work (naming it), and a
// folder that takes no new file is named as the reason.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kernelsweep/report/output_files.h"
#include "temp_dir.h"

namespace kernelsweep {
namespace {

unsigned modeOf(const std::string& path) {
    struct stat status = {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(ReportFile, KeepsTheModeOfTheFileItReplacesAndGivesANewOneTheUmasks) {
    testproc::TempDir dir;
    const mode_t saved = ::umask(027);
    const struct {
        const char* name;
        int existingMode;  // -1: no file yet
        unsigned expected;
    } cases[] = {{"private.json", 0600, 0600}, {"shared.json", 0664, 0664}, {"new.json", -1, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        if (c.existingMode >= 0) {
            dir.write(c.name, "old\n");
            ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.existingMode)), 0);
        }
        std::string reason;
        ASSERT_TRUE(writeTextFile(path, "new\n", reason)) << reason;
        EXPECT_EQ(testproc::readFile(path), "new\n");
        EXPECT_EQ(modeOf(path), c.expected) << std::oct << modeOf(path);
    }
    ::umask(saved);
}

// Runs open in a child that has given up root (permissions do not hold back
// root, and CI runs as root). Returns the child's reason, or "opened".
std::string openAsUser(const std::string& path, uid_t user) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) _exit(3);
        ReportFile file;
        std::string reason;
        const std::string said = file.open(path, reason) ? "opened" : reason;
        const ssize_t written = ::write(channel[1], said.data(), said.size());
        _exit(written == static_cast<ssize_t>(said.size()) ? 0 : 4);
    }
    ::close(channel[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed, status " + std::to_string(status);
    return said;
}

TEST(ReportFile, AFileTheUserMayNotWriteIsRefusedAndLeftAsItIs) {
    testproc::TempDir dir;
    // The unprivileged user owns the folder, so only the file's own mode holds it back.
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::mkdir(dir.file("mine").c_str(), 0755), 0);
    dir.write("mine/locked.json", "keep\n");
    dir.write("mine/open.json", "replace\n");
    ASSERT_EQ(::chmod(dir.file("mine/locked.json").c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        for (const char* name : {"mine", "mine/locked.json", "mine/open.json"})
            ASSERT_EQ(::chown(dir.file(name).c_str(), user, user), 0) << name;
    }
    EXPECT_EQ(openAsUser(dir.file("mine/locked.json"), user), "Permission denied");
    EXPECT_EQ(testproc::readFile(dir.file("mine/locked.json")), "keep\n");
    EXPECT_EQ(openAsUser(dir.file("mine/open.json"), user), "opened") << "the child may write its own files";
}

TEST(ReportFile, AFolderThatTakesNoNewFileIsNamed) {
    std::string reason;
    ReportFile file;
    EXPECT_FALSE(file.open("/proc/version", reason));
    EXPECT_EQ(reason, "its folder /proc takes no new file");
    ReportFile missing;
    EXPECT_FALSE(missing.open("/nonexistent-folder/result.json", reason));
    EXPECT_EQ(reason, "No such file or directory") << "a missing folder is what the system says";
}

}  // namespace
}  // namespace kernelsweep
