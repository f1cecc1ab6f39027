#pragma once
// Sources for the tool's working directory, made from the repository's sample
// kernels so that the kernels that do run are known to be right.

#include <string>

namespace e2e {

std::string sampleKernels();

// The sample with every line ending in CR-LF.
std::string withCrLf(const std::string& source);

// The sample in which "Init2" is renamed: the file defines "Init1" only.
std::string withoutInit2(const std::string& source);

// The sample in which "Init2" requires work-groups of 32, so that the launch of
// one work-group of 64 is refused.
std::string withInit2NeedingGroupsOf32(const std::string& source);

// A source whose only fault is a compiler warning (a missing return), which the
// tool's "-Werror" turns into a build failure.
std::string withCompilerWarning();

}  // namespace e2e
