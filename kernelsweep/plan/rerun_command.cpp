#include "kernelsweep/plan/rerun_command.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "kernelsweep/format/hex_text.h"

namespace kernelsweep {
namespace {

// Every value is written --option=value, so that a value starting with a dash
// (build options) is never taken for an option.
void addValue(std::vector<std::string>& words, const char* option, const std::string& value) {
    words.push_back(std::string(option) + "=" + value);
}

// The shortest text of digits and a point that reads back as the same number
// of seconds (--timeout takes no exponent).
std::string secondsText(double seconds) {
    char text[64];
    for (int decimals = 0; decimals <= 20; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, seconds);
        if (std::strtod(text, nullptr) == seconds) break;
    }
    return text;
}

// What every repeat keeps: program, source, kernel and build options.
std::vector<std::string> commonWords(const CommandLine& options, const std::string& kernel) {
    std::vector<std::string> words = {options.program};
    if (options.search) words.push_back("--search");
    addValue(words, "--source", options.sweep.source);
    addValue(words, "--kernel", kernel);
    if (options.sweep.buildOptions != kDefaultBuildOptions)
        addValue(words, "--build-options", options.sweep.buildOptions);
    return words;
}

// The search's own options as given: nonces, target, header, dataset size.
void addSearch(std::vector<std::string>& words, const CommandLine& options) {
    const SearchSetting& search = options.searchSetting;
    if (search.start) addValue(words, "--start", std::to_string(*search.start));
    if (search.count) addValue(words, "--count", std::to_string(*search.count));
    if (search.target) addValue(words, "--target", std::to_string(*search.target));
    if (search.header != SearchSetting{}.header) addValue(words, "--header", hexText(search.header));
    if (search.datasetItems) addValue(words, "--dataset-items", std::to_string(*search.datasetItems));
    if (search.datasetFrom) addValue(words, "--dataset-from", *search.datasetFrom);
}

// The range and Cache options as given.
void addRange(std::vector<std::string>& words, const CommandLine& options) {
    if (options.search) addSearch(words, options);
    if (options.epoch) addValue(words, "--epoch", std::to_string(*options.epoch));
    if (options.cacheItems) addValue(words, "--cache-items", std::to_string(*options.cacheItems));
    if (options.start) addValue(words, "--start", std::to_string(*options.start));
    if (options.count) addValue(words, "--count", std::to_string(*options.count));
    if (options.localSize) addValue(words, "--local", std::to_string(*options.localSize));
}

void addTimeout(std::vector<std::string>& words, const CommandLine& options) {
    if (options.timeoutSeconds != CommandLine{}.timeoutSeconds)
        addValue(words, "--timeout", secondsText(options.timeoutSeconds));
}

}  // namespace

std::vector<std::string> rerunWords(const CommandLine& options, const std::string& kernel, unsigned deviceIndex,
                                    const std::string& scenario) {
    std::vector<std::string> words = commonWords(options, kernel);
    const DeviceSelection defaults;
    if (options.sweep.selection.platform != defaults.platform)
        addValue(words, "--platform", options.sweep.selection.platform);
    if (options.sweep.selection.type != defaults.type) addValue(words, "--type", options.sweep.selection.type);
    addValue(words, "--device", std::to_string(deviceIndex));
    if (runsBattery(options)) addValue(words, "--scenario", scenario);
    addRange(words, options);
    addTimeout(words, options);
    return words;
}

std::vector<std::string> resanitizeWords(const CommandLine& options, const std::string& kernel) {
    std::vector<std::string> words = commonWords(options, kernel);
    words.push_back("--sanitize");
    addRange(words, options);
    addTimeout(words, options);
    return words;
}

}  // namespace kernelsweep
