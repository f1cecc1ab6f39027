// The phases run here without kernelcheck's main, which names the program for
// its messages; the tests expect the messages as the tool prints them.
#include "opencl_host/diagnostics.h"

namespace {

const bool kNamed = (opencl_host::setProgramName("kernelcheck"), true);

}  // namespace
