// The connect that allows for our own close: a refusal soon after this
// process closed the same server is tried again for a while, any other is
// reported at once, and a stop ends the wait. The connector is a stand-in
// that refuses: nothing here touches the network.
#include <gtest/gtest.h>

#include <chrono>

#include "transport/own_closes.h"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

TEST(OwnCloses, RefusalAfterOwnCloseIsTriedAgainWithinTheGraceTime) {
    struct Case {
        const char* name;
        uint16_t port;            // each case a server of its own on the loopback
        bool closedJustNow;
        int stopAfterChecks;      // 0: no stop
        LinkError error;
        int minTries, maxTries;
        long long minMs, maxMs;
    };
    const Case cases[] = {
        {"never closed by us: reported at once", 7001, false, 0, LinkError::ConnectionRefused, 1, 1, 0, 100},
        {"closed just now: tried every 200 ms for 2 s", 7002, true, 0, LinkError::ConnectionRefused, 8, 12,
         1900, 2600},
        {"a stop ends the wait", 7003, true, 3, LinkError::Stopped, 1, 2, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closedJustNow) noteOwnClose("127.0.0.1", c.port);
        int tries = 0;
        const TcpConnector refusing = [&tries](const std::string&, uint16_t, int, const OpenWait&) {
            ++tries;
            return failedConnection(LinkError::ConnectionRefused, "Connection refused");
        };
        int checks = 0;
        OpenWait wait;
        if (c.stopAfterChecks > 0) wait.stopRequested = [&] { return ++checks > c.stopAfterChecks; };
        const auto start = Clock::now();
        const TcpConnection connection = connectAllowingOwnClose(refusing, "127.0.0.1", c.port, 1000, wait);
        const long long took = msSince(start);
        EXPECT_EQ(connection.error, c.error);
        EXPECT_GE(tries, c.minTries);
        EXPECT_LE(tries, c.maxTries);
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
    }
    // Another port of the same address is another server.
    EXPECT_EQ(msSinceOwnClose("127.0.0.1", 7004), -1);
}
