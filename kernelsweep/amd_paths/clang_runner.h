#pragma once
// The compiler the AMD paths are read with: Debian's clang-15, which knows the
// AMD targets (the same front end as the code object manager of --isa), run as
// a child process. An interface, so that the analysis can be driven without it.

#include <string>
#include <vector>

namespace kernelsweep::amd_paths {

struct ToolRun {
    bool started = false;  // false: the program could not be run (err says why)
    int status = -1;       // exit status when it ended normally
    std::string out;
    std::string err;
};

class ClangRunner {
  public:
    virtual ~ClangRunner() = default;
    // Runs the compiler with args (after the program's name), input on its standard input.
    virtual ToolRun run(const std::vector<std::string>& args, const std::string& input) const = 0;
    // The compiler's name as a message gives it.
    virtual std::string name() const = 0;
};

// clang-15 at the path found when the tool was built, or at $KERNELSWEEP_CLANG.
class Clang15 : public ClangRunner {
  public:
    Clang15();
    ToolRun run(const std::vector<std::string>& args, const std::string& input) const override;
    std::string name() const override { return path_; }

  private:
    std::string path_;
};

}  // namespace kernelsweep::amd_paths
