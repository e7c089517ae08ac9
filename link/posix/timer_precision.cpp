#include "link/timer_precision.h"

#include <sys/prctl.h>

void requestPreciseTimers() {
    // Timer slack belongs to the thread, so each pausing thread asks once.
    thread_local bool done = false;
    if (done) return;
    (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    done = true;
}
