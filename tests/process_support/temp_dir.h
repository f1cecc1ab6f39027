#pragma once
// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes, and small file helpers for it.

#include <string>

namespace testproc {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to the file `name` in the directory; throws when it cannot.
    void write(const std::string& name, const std::string& bytes) const;

  private:
    std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace testproc
