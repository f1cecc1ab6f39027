#include "opencl_host/build_log_names.h"

#include <cctype>

namespace opencl_host {
namespace {

constexpr char kCopyPrefix[] = "tempfile_";
constexpr char kCopySuffix[] = ".cl";

// Whether c can be part of a path as compilers print it in a message.
bool inPath(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '\'' && c != '(' && c != '<' && c != '`';
}

}  // namespace

std::string withSourceName(const std::string& log, const std::string& sourceName) {
    std::string named;
    std::size_t copied = 0;  // log[0, copied) is in named already
    std::size_t from = 0;
    for (;;) {
        const std::size_t prefix = log.find(kCopyPrefix, from);
        if (prefix == std::string::npos) break;
        std::size_t end = prefix + sizeof kCopyPrefix - 1;
        while (end < log.size() && std::isalnum(static_cast<unsigned char>(log[end])))
            ++end;
        const bool isCopy = end > prefix + sizeof kCopyPrefix - 1 &&
                            log.compare(end, sizeof kCopySuffix - 1, kCopySuffix) == 0 &&
                            (prefix == 0 || log[prefix - 1] == '/' || !inPath(log[prefix - 1]));
        if (!isCopy) {
            from = prefix + 1;
            continue;
        }
        end += sizeof kCopySuffix - 1;
        std::size_t start = prefix;
        while (start > copied && inPath(log[start - 1]) && log[start - 1] != ':')
            --start;
        named.append(log, copied, start - copied);
        named += sourceName;
        copied = end;
        from = end;
    }
    named.append(log, copied, std::string::npos);
    return named;
}

}  // namespace opencl_host
