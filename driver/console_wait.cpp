#include "driver/console_wait.h"

#include <cstdio>
#include <cstdlib>

void waitForKey() {
    std::fflush(stdout);
    (void)std::getchar();
}

void exitAfterKey(int status) {
    waitForKey();
    std::exit(status);
}
