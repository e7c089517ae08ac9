#include "link/link_clock.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "link/timer_precision.h"

namespace {

uint32_t steadyMs() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

// QX530_LINK_CLOCK_START=N makes the first reading N (0 .. 2^32-1), so that a
// long run can start just before the counter wraps instead of days later.
uint32_t startShift() {
    const char* start = std::getenv("QX530_LINK_CLOCK_START");
    if (!start || !*start) return 0;
    char* end = nullptr;
    const unsigned long long wanted = std::strtoull(start, &end, 10);
    if (*end != '\0' || wanted > UINT32_MAX) return 0;
    return static_cast<uint32_t>(wanted) - steadyMs();
}

// Milliseconds of the steady clock, cut to 32 bits like a hardware tick
// counter; callers only ever take unsigned differences of two readings.
class SteadyLinkClock final : public LinkClock {
public:
    uint32_t nowMs() override { return steadyMs() + shift_; }
    void sleepMs(int milliseconds) override {
        if (milliseconds <= 0) return;
        requestPreciseTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

private:
    const uint32_t shift_ = startShift();   // unsigned: the sum wraps as the counter does
};

}  // namespace

LinkClock& systemLinkClock() {
    static SteadyLinkClock clock;
    return clock;
}
