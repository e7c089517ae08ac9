#pragma once
// What an open that takes time (a network port's look-up, connect and
// negotiation) does while it waits, so that a window stays responsive and a
// scan can be stopped.
#include <functional>

struct OpenWait {
    std::function<void()> processMessages;   // the window's messages; may be empty
    std::function<bool()> stopRequested;     // Esc during a scan, Ctrl-C; may be empty
};
