#pragma once
// The run's two ends both wait for one key: the closing prompt and a failed
// build. Standard output is flushed before the wait so that whatever was
// printed, the prompt above all, is on the screen while the program waits.

namespace kernelcheck {

// Reads one character from standard input; its value, or the end of input,
// is ignored. On a terminal any key counts, not only Enter: the terminal is
// taken out of line mode and echo for the read, and its mode is restored
// afterwards, also when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the wait.
void waitForKey();

// The closing wait, after `prompt` has been printed on standard output. When
// standard output goes elsewhere (a file) while standard input is a terminal,
// the person at that terminal sees the same prompt on standard error instead
// of a silent wait. After the key, the prompt's line is ended on each terminal
// that shows it, so the shell's prompt starts on a line of its own; a redirected
// report gets no byte more.
void waitForKeyAfterPrompt(const char* prompt);

// Waits for one key, then ends the process with the given status. The run's
// objects are left to the end of the process, not released one by one.
[[noreturn]] void exitAfterKey(int status);

}  // namespace kernelcheck
