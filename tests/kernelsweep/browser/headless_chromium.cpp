/*
 * Runs headless Chromium and reads its results for page tests. chromium builds one command line,
 * prefixed with unshare --net when asked, and waits up to 120 seconds for it to end. consoleLines
 * filters the stderr log that --enable-logging=stderr produces. readPng turns a screenshot into
 * packed RGB bytes that Picture::at reads three per pixel.
 */
#include "headless_chromium.h"

#include <png.h>

#include <chrono>

#include "text_lines.h"

namespace browsertest {

bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set after begin_read so that finish_read and PNG_IMAGE_SIZE both use three bytes per pixel,
    // the stride Picture::at assumes.
    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

testproc::Outcome chromium(const std::vector<std::string>& arguments, const std::string& page,
                           const std::string& profileFolder, bool withoutNetwork) {
    testproc::Launch launch;
    // With this prefix, unshare becomes the program and Chromium its argument.
    if (withoutNetwork) launch.argv = {"/usr/bin/unshare", "--net"};
    for (const std::string& argument :
         {std::string(CHROMIUM), std::string("--headless"), std::string("--no-sandbox"), std::string("--disable-gpu"),
          std::string("--no-first-run"), std::string("--hide-scrollbars"),
          std::string("--disable-background-networking"), "--user-data-dir=" + profileFolder,
          std::string("--enable-logging=stderr"), std::string("--v=0")})
        launch.argv.push_back(argument);
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    // The page is appended as is, so only an absolute path yields a valid file URL.
    launch.argv.push_back("file://" + page);
    return testproc::runToEnd(launch, std::chrono::seconds(120));
}

std::vector<std::string> consoleLines(const std::string& log) {
    std::vector<std::string> found;
    for (const std::string& line : testproc::lines(log))
        if (line.find(":CONSOLE") != std::string::npos) found.push_back(line);
    return found;
}

}  // namespace browsertest
