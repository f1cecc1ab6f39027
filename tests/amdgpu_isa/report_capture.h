#pragma once
// runIsaReport with its two streams caught in memory, and its rows read back.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "amdgpu_isa/isa_report.h"

namespace amdgpu_isa_test {

struct CapturedReport {
    bool reported = false;  // runIsaReport's answer: everything asked for was reported
    std::string out;
    std::string err;
    nlohmann::json json;
};

CapturedReport runReport(const amdgpu_isa::IsaRequest& request);

// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

// The key=value fields of a report row ("wave" -> "64", ...).
std::map<std::string, std::string> rowFields(const std::string& line);

// The whole content of a file, for sources kept beside the tests.
std::string fileText(const std::string& path);

}  // namespace amdgpu_isa_test
