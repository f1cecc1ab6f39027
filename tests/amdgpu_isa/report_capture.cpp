#include "report_capture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace amdgpu_isa_test {

namespace {

std::string drained(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) != 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

}  // namespace

CapturedReport runReport(const amdgpu_isa::IsaRequest& request) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
    CapturedReport report;
    report.reported = amdgpu_isa::runIsaReport(request, out, err, &report.json);
    report.out = drained(out);
    report.err = drained(err);
    return report;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::map<std::string, std::string> rowFields(const std::string& line) {
    std::map<std::string, std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
        std::size_t equals = word.find('=');
        if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return fields;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace amdgpu_isa_test
