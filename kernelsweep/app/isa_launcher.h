#pragma once
// Starting kernelsweep-isa for --isa (see isa_main.cpp for why it is a program of its own).

namespace kernelsweep {

// Replaces this process with kernelsweep-isa, given the same arguments: from
// this program's folder (the build tree), else from ../libexec/kernelsweep
// (an installed copy). Returns only when neither can be started, with exit
// status 2 after a one-line diagnosis.
int runIsaProgram(int argc, char** argv);

}  // namespace kernelsweep
