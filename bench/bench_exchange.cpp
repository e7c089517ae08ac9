// Exchange costs against the simulated controller on a pseudo-terminal:
// what the link adds to an answered exchange beyond its fixed write pauses
// and the controller's own turnaround, when an unanswered exchange gives up,
// and how much CPU the reply wait burns.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "base/config_directory.h"
#include "base/line_settings.h"
#include "bench_support.h"
#include "link/commands.h"
#include "link/link.h"
#include "link/link_clock.h"
#include "ports/com_ports.h"
#include "ports/port_resolver.h"
#include "ratio_report.h"
#include "sim/sim_controller.h"
#include "transport/serial_port.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double msBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What happened on the line during one exchange, seen from the device seam.
struct LineTrace {
    SteadyClock::time_point lastWrite;   // when the CR of the request had been written
    double emptyReadMs = 0;              // time spent in reads that found nothing
    void reset() { emptyReadMs = 0; }
};

// The system clock of the link, timing its pauses: how late each one ends and
// when the last one (the pause behind CR, after which the reply wait starts) ended.
class TracedClock final : public LinkClock {
public:
    explicit TracedClock(LinkClock& real) : real_(real) {}
    uint32_t nowMs() override { return real_.nowMs(); }
    void sleepMs(int milliseconds) override {
        const auto start = SteadyClock::now();
        real_.sleepMs(milliseconds);
        lastPauseEnd = SteadyClock::now();
        lateMs += msBetween(start, lastPauseEnd) - milliseconds;
    }
    SteadyClock::time_point lastPauseEnd;
    double lateMs = 0;

private:
    LinkClock& real_;
};

// The real port, with timestamps around its writes and empty reads.
class TracedPort final : public ByteDevice {
public:
    TracedPort(std::unique_ptr<ByteDevice> port, LineTrace& trace) : port_(std::move(port)), trace_(trace) {}
    bool write(const uint8_t* data, std::size_t count) override {
        const bool ok = port_->write(data, count);
        trace_.lastWrite = SteadyClock::now();
        return ok;
    }
    int readByte(uint8_t& byte) override {
        const auto start = SteadyClock::now();
        const int got = port_->readByte(byte);
        if (got == 0) trace_.emptyReadMs += msBetween(start, SteadyClock::now());
        return got;
    }

private:
    std::unique_ptr<ByteDevice> port_;
    LineTrace& trace_;
};

constexpr double kWritePausesMs = 31.0;      // 3 ms after each of 7 bytes, 10 ms after the block
constexpr double kOverheadGoalMs = 1.0;
constexpr double kUnansweredLimitMs = 203.0;  // "a little over" the 200 ms limit
constexpr double kWaitCpuLimit = 0.05;        // share of one core while waiting for a reply

}  // namespace

int main() {
    BenchFolder home;
    constexpr int kCom = 3;
    sim::Options options;
    options.configDir = home.folder();
    options.comNumber = kCom;
    options.settingIndex = DefaultLineSettingIndex;
    options.logLimit = 100;
    sim::SimController controller(options);
    if (!controller.start()) {
        std::fprintf(stderr, "the simulated controller did not start\n");
        return 1;
    }

    LineTrace trace;
    TracedClock clock(systemLinkClock());
    Link link(clock);
    link.setOpener([&trace](int port, const std::string& settings, const OpenWait&) {
        OpenResult real = PortResolver(configDirectory()).open(port, settings);
        if (real.device) real.device = std::make_unique<TracedPort>(std::move(real.device), trace);
        return real;
    });
    int pumped = 0;
    link.setProcessMessages([&pumped] { ++pumped; });

    if (link.open(kCom, LineSettings[DefaultLineSettingIndex]).failed()) {
        std::fprintf(stderr, "COM%d did not open\n", kCom);
        return 1;
    }

    const std::string id = options.controllerId;
    const std::string request = cmd::readClock(id);

    // (a) Answered exchanges.
    constexpr int kAnswered = 150;
    std::vector<double> overheads, totals, turnarounds, lateness;
    int failures = 0;
    for (int i = 0; i < kAnswered + 5; ++i) {
        trace.reset();
        clock.lateMs = 0;
        const auto start = SteadyClock::now();
        const Exchange exchange = link.send(request);
        const auto end = SteadyClock::now();
        if (i < 5) continue;   // warm-up
        if (!exchange.ok() || exchange.length != reply::AbFrameLength) {
            ++failures;
            continue;
        }
        const double total = msBetween(start, end);
        totals.push_back(total);
        turnarounds.push_back(trace.emptyReadMs);
        lateness.push_back(clock.lateMs);
        overheads.push_back(total - kWritePausesMs - trace.emptyReadMs);
    }
    if (overheads.empty()) {
        std::fprintf(stderr, "no answered exchange (%d failures)\n", failures);
        return 1;
    }
    std::printf("answered exchanges: %zu (failed %d), median total %.3f ms, median controller wait %.3f ms,"
                " median lateness of the pauses %.3f ms\n",
                overheads.size(), failures, median(totals), median(turnarounds), median(lateness));
    reportRatio("answered exchange overhead beyond pauses and turnaround (median)", median(overheads),
                kOverheadGoalMs, "ms");
    std::sort(overheads.begin(), overheads.end());
    std::printf("answered exchange overhead, 90th percentile %.3f ms (shared machines make the tail noisy)\n",
                overheads[overheads.size() * 9 / 10]);

    // (b) and (c) Unanswered exchanges: the controller stays silent.
    controller.setBehaviour("AB", sim::Behaviour{sim::Fault::Silent, 0, -1});
    constexpr int kSilent = 12;
    std::vector<double> endsAfterRequest, endsAfterCr;
    double waitMs = 0, waitCpuMs = 0;
    pumped = 0;
    for (int i = 0; i < kSilent; ++i) {
        trace.reset();
        const double cpuBefore = threadCpuMs();
        const bool ok = link.send(request).ok();
        const auto end = SteadyClock::now();
        const double cpuAfter = threadCpuMs();
        if (ok) {
            ++failures;
            continue;
        }
        // The request ends with the pause behind its CR; the reply wait starts there.
        const double afterRequest = msBetween(clock.lastPauseEnd, end);
        endsAfterRequest.push_back(afterRequest);
        endsAfterCr.push_back(msBetween(trace.lastWrite, end));
        waitMs += afterRequest;
        waitCpuMs += cpuAfter - cpuBefore;   // includes the request's writes: a slight overestimate
    }
    controller.clearBehaviours();
    link.close();

    if (endsAfterRequest.empty()) {
        std::fprintf(stderr, "the silent controller was answered\n");
        return 1;
    }
    std::printf("unanswered exchanges: %zu, median end after the CR was written %.3f ms,"
                " message pumps per exchange %.1f\n",
                endsAfterRequest.size(), median(endsAfterCr),
                static_cast<double>(pumped) / static_cast<double>(kSilent));
    reportRatio("unanswered exchange end after the request (median)", median(endsAfterRequest),
                kUnansweredLimitMs, "ms");
    std::printf("unanswered exchange end after the request, worst %.3f ms\n",
                *std::max_element(endsAfterRequest.begin(), endsAfterRequest.end()));
    reportRatio("CPU share of one core while waiting for a reply", waitCpuMs / waitMs, kWaitCpuLimit, "");
    return 0;
}
