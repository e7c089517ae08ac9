#pragma once
// Millisecond counter and blocking pause used by the link. Tests give a link a
// fake one to drive the counter across its 32-bit wrap without waiting days.
#include <cstdint>

class LinkClock {
public:
    virtual ~LinkClock() = default;
    virtual uint32_t nowMs() = 0;          // wraps after 2^32 ms
    virtual void sleepMs(int milliseconds) = 0;
};

// The steady system clock; each link takes its clock at construction, so a
// test gives its link a fake one.
LinkClock& systemLinkClock();
