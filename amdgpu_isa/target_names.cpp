#include "amdgpu_isa/target_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace amdgpu_isa {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Features are ":name+" or ":name-" each; anything else after the processor is not a target name.
bool wellFormedFeatures(const std::string& features) {
    std::size_t pos = 0;
    while (pos < features.size()) {
        if (features[pos] != ':') return false;
        std::size_t next = features.find(':', pos + 1);
        std::string one = features.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        if (one.size() < 2 || (one.back() != '+' && one.back() != '-')) return false;
        for (std::size_t i = 0; i + 1 < one.size(); ++i) {
            if (!std::isalnum(static_cast<unsigned char>(one[i])) && one[i] != '_') return false;
        }
        pos = next == std::string::npos ? features.size() : next;
    }
    return true;
}

}  // namespace

std::string shortTargetName(const std::string& fullName) {
    const std::size_t prefixLength = std::strlen(kIsaPrefix);
    if (fullName.compare(0, prefixLength, kIsaPrefix) == 0) return fullName.substr(prefixLength);
    return fullName;
}

std::string processorOf(const std::string& name) {
    std::string shortName = shortTargetName(name);
    return shortName.substr(0, shortName.find(':'));
}

std::optional<std::string> resolveTarget(const std::string& typed, const std::vector<std::string>& supportedFullNames) {
    const std::string name = shortTargetName(lowered(typed));
    const std::string processor = processorOf(name);
    const std::string features = name.substr(processor.size());
    if (processor.empty() || !wellFormedFeatures(features)) return std::nullopt;
    for (const std::string& full : supportedFullNames) {
        if (processorOf(full) == processor) return full + features;
    }
    return std::nullopt;
}

std::vector<std::string> splitTargetList(const std::string& list) {
    std::vector<std::string> names;
    std::string current;
    for (char c : list + ",") {
        if (c == ',') {
            if (!current.empty()) names.push_back(current);
            current.clear();
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            current += c;
        }
    }
    return names;
}

}  // namespace amdgpu_isa
