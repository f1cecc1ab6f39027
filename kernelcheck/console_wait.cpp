#include "kernelcheck/console_wait.h"

#include <cstdio>
#include <cstdlib>

namespace kernelcheck {

void waitForKey() {
    std::fflush(stdout);
    (void)std::getchar();
}

void exitAfterKey(int status) {
    waitForKey();
    std::exit(status);
}

}  // namespace kernelcheck
