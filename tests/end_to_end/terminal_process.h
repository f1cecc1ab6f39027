#pragma once
// The tool run on a pseudo-terminal, as a user at a console sees it: its standard
// output line-buffered by the C library, its key read from the terminal.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct TerminalRun {
    std::string screen;             // everything the tool wrote to the terminal
    bool promptBeforeWait = false;  // the prompt was on the screen when the tool sat waiting
    bool waitedWithoutPrompt = false;
    bool exited = false;
    int exitStatus = -1;
    bool timedOut = false;
};

// Starts the tool on a new pseudo-terminal in `workDir`, waits until it blocks
// reading the terminal, notes whether `prompt` is on the screen by then, and presses
// Enter (the key a terminal in its usual line mode hands over at once).
TerminalRun runToolOnTerminal(const std::string& tool, const std::string& workDir,
                              const std::vector<std::pair<std::string, std::string>>& env,
                              const std::string& prompt, std::chrono::seconds timeout);

}  // namespace e2e
