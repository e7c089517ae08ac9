#include "link/timer_precision.h"

#include <windows.h>
#include <timeapi.h>

void requestPreciseTimers() {
    // The timer resolution is the process's: asked for once, kept for the
    // whole run (Windows gives it back when the process ends).
    static const bool done = [] {
        (void)timeBeginPeriod(1);
        return true;
    }();
    (void)done;
}
