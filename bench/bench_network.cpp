// The cost of a device server: the same answered exchange with the simulated
// controller, first on its pseudo-terminal directly, then through ser2net on
// 127.0.0.1 over RFC 2217 (the port given its COM number in network-ports).
// The difference of the medians is what the network path adds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/config_directory.h"
#include "base/line_settings.h"
#include "bench_support.h"
#include "link/commands.h"
#include "link/link.h"
#include "link/link_clock.h"
#include "ports/port_resolver.h"
#include "ratio_report.h"
#include "sim/sim_controller.h"
#include "tests/network/ser2net_server.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kSetting = 6;                 // 38400,n,8,1: even parity cannot be set on a pseudo-terminal
constexpr int kExchanges = 100;
constexpr double kExtraGoalMs = 2.0;        // more than on the pseudo-terminal

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The totals of answered exchanges at COM comNo, opened at the bench's
// setting; empty after a failure, which is printed.
std::vector<double> answeredExchanges(int comNo, const std::string& request, const char* where) {
    Link link(systemLinkClock());
    link.setOpener(PortResolver(configDirectory()).opener());
    if (const LinkFailure failure = link.open(comNo, LineSettings[kSetting]); failure.failed()) {
        std::fprintf(stderr, "%s: COM%d did not open\n", where, comNo);
        return {};
    }
    std::vector<double> totals;
    for (int i = 0; i < kExchanges + 5; ++i) {
        const auto start = SteadyClock::now();
        const Exchange exchange = link.send(request);
        const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
        if (!exchange.ok() || exchange.length != reply::AbFrameLength) {
            std::fprintf(stderr, "%s: exchange %d not answered\n", where, i);
            return {};
        }
        if (i >= 5) totals.push_back(ms);   // the first few warm up
    }
    link.close();
    return totals;
}

}  // namespace

int main() {
    if (nettest::Ser2net::program().empty()) {
        std::printf("network exchange: skipped, ser2net is not installed (apt install ser2net)\n");
        return 0;
    }
    BenchFolder home;
    constexpr int kLocalCom = 3;
    constexpr int kNetworkCom = 5;
    sim::SimController& controller = home.add(kLocalCom, kSetting);
    const std::string request = cmd::readClock(sim::Options().controllerId);

    const std::vector<double> local = answeredExchanges(kLocalCom, request, "pseudo-terminal");
    if (local.empty()) return 1;

    // The server's own setting is another; the link sets the controller's over RFC 2217.
    nettest::Ser2net server;
    if (!server.start(controller.slavePath(), "9600n81")) {
        std::fprintf(stderr, "ser2net did not start: %s\n", server.log().c_str());
        return 1;
    }
    std::ofstream(home.folder() + "/network-ports") << "COM" << kNetworkCom << " " << server.url() << "\n";
    const std::vector<double> network = answeredExchanges(kNetworkCom, request, "ser2net");
    if (network.empty()) return 1;

    std::printf("answered exchange, median of %d: pseudo-terminal %.3f ms, through ser2net on loopback %.3f ms\n",
                kExchanges, median(local), median(network));
    reportRatio("network: answered exchange through ser2net, extra (median)", median(network) - median(local),
                kExtraGoalMs, "ms");
    return 0;
}
