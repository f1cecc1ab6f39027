// Headless Chromium for the page tests: a page opened with extra arguments
// (a DOM dump, a screenshot), its console messages, and a screenshot's pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"

namespace browsertest {

using Rgb = std::array<std::uint8_t, 3>;

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(unsigned x, unsigned y) const {
        const std::size_t i = (std::size_t{y} * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The PNG at path as RGB pixels; false when it cannot be read.
bool readPng(const std::string& path, Picture& picture);

// Chromium, headless, on the file page with extra arguments and a profile in
// profileFolder; withoutNetwork runs it in a network namespace of its own,
// which has no interface but a loopback that is down.
testproc::Outcome chromium(const std::vector<std::string>& arguments, const std::string& page,
                           const std::string& profileFolder, bool withoutNetwork = false);

// The page's console messages among the lines Chromium logs with --enable-logging=stderr.
std::vector<std::string> consoleLines(const std::string& log);

}  // namespace browsertest
