#include "amdgpu_isa/build_options.h"

#include <cctype>

namespace amdgpu_isa {

std::vector<std::string> splitBuildOptions(const std::string& text) {
    std::vector<std::string> words;
    std::string current;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) words.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(current);
    return words;
}

std::vector<std::string> compileOptions(const std::vector<std::string>& userOptions,
                                        const std::string& clangResourceInclude) {
    std::vector<std::string> options = userOptions;
    options.insert(options.end(), {"-Xclang", "-finclude-default-header", "-I" + clangResourceInclude});
    return options;
}

std::vector<std::string> codegenOptions(const std::vector<std::string>& userOptions) {
    std::string level = "-O3";
    for (const std::string& option : userOptions) {
        if (option == "-cl-opt-disable") {
            level = "-O0";
        } else if (option.size() >= 2 && option.compare(0, 2, "-O") == 0) {
            level = option == "-O" ? "-O1" : option;  // a bare -O is -O1 to clang
        }
    }
    return {level};
}

bool asksForOpenCl1(const std::vector<std::string>& userOptions) {
    bool openCl1 = false;
    for (const std::string& option : userOptions) {
        if (option.compare(0, 9, "-cl-std=C") == 0) openCl1 = option.compare(0, 12, "-cl-std=CL1.") == 0;
    }
    return openCl1;
}

}  // namespace amdgpu_isa
