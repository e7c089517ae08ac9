/*
 * Keeps one process-wide record, per address and port, of when this process last closed its
 * connection, and lets a refused connect be retried for a short grace time after such a close.
 * noteOwnClose writes the record and msSinceOwnClose reads it; connectAllowingOwnClose reads it
 * after each refusal. All of them go through one mutex-guarded map.
 */
#include "transport/own_closes.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using Server = std::pair<std::string, uint16_t>;

// Shared by every link of the process (qx530ctl runs places on threads).
struct Closes {
    std::mutex mutex;
    std::map<Server, Clock::time_point> last;
};

Closes& closes() {
    static Closes instance;
    return instance;
}

}  // namespace

void noteOwnClose(const std::string& address, uint16_t port) {
    Closes& all = closes();
    const std::lock_guard<std::mutex> lock(all.mutex);
    // A later close overwrites the earlier time, so the grace time counts from the most recent
    // close.
    all.last[{address, port}] = Clock::now();
}

long long msSinceOwnClose(const std::string& address, uint16_t port) {
    Closes& all = closes();
    const std::lock_guard<std::mutex> lock(all.mutex);
    const auto found = all.last.find({address, port});
    if (found == all.last.end()) return -1;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - found->second).count();
}

TcpConnection connectAllowingOwnClose(const TcpConnector& connect, const std::string& address, uint16_t port,
                                      int timeoutMs, const OpenWait& wait) {
    for (;;) {
        TcpConnection connection = connect(address, port, timeoutMs, wait);
        if (connection.error != LinkError::ConnectionRefused) return connection;
        const long long since = msSinceOwnClose(address, port);
        // Example: a refusal 150 ms after our close waits 200 ms and connects again; a refusal
        // 2100 ms after it, or with no close recorded, is returned as it is.
        if (since < 0 || since >= OwnCloseGraceMs) return connection;
        const bool notStopped = waitInSlices(RefusedRetryMs, wait, [](int sliceMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sliceMs));
            return false;
        });
        if (!notStopped)
            return failedConnection(LinkError::Stopped, {});
    }
}
