#include "link/link_clock.h"

#include <chrono>
#include <thread>

#include "link/timer_precision.h"

namespace {

// Milliseconds of the steady clock, cut to 32 bits like a hardware tick
// counter; callers only ever take unsigned differences of two readings.
class SteadyLinkClock final : public LinkClock {
public:
    uint32_t nowMs() override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        return static_cast<uint32_t>(ms.count());
    }
    void sleepMs(int milliseconds) override {
        if (milliseconds <= 0) return;
        requestPreciseTimers();
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

}  // namespace

LinkClock& systemLinkClock() {
    static SteadyLinkClock clock;
    return clock;
}
