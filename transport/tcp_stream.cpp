/*
 * Holds the platform-independent parts of the TCP transport: waiting in slices, building
 * connection results, the numeric-address test, and a name look-up run on a detached thread.
 * waitInSlices asks a ready callback for each slice and processes the caller's messages between
 * slices, and both awaitConnect and resolveHost are built on it. The look-up thread and
 * resolveHost share a PendingLookUp through a shared_ptr, so the thread can still write its result
 * after resolveHost has returned.
 */
#include "transport/tcp_stream.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Upper bound on a slice, so messages are processed about every 10 ms plus whatever time `ready`
// itself takes.
constexpr int SliceMs = 10;

int elapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The look-up thread and its waiter share this; the thread may outlive the
// wait, so it holds its own reference.
struct PendingLookUp {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    ResolvedHost result;
};

}  // namespace

TcpConnection failedConnection(LinkError error, std::string systemText) {
    TcpConnection result;
    result.error = error;
    result.systemText = std::move(systemText);
    return result;
}

TcpConnection madeConnection(std::unique_ptr<TcpStream> stream, std::chrono::steady_clock::time_point start) {
    TcpConnection result;
    result.connectMs = elapsedMs(start);
    result.stream = std::move(stream);
    return result;
}

TcpConnection awaitConnect(int timeoutMs, const OpenWait& wait, const std::function<bool(int sliceMs)>& settled) {
    bool done = false;
    // waitInSlices also returns true when the time runs out, so `done` is what tells a settled
    // connect from a timeout.
    const bool notStopped = waitInSlices(timeoutMs, wait, [&](int sliceMs) {
        done = settled(sliceMs);
        return done;
    });
    if (!notStopped) return failedConnection(LinkError::Stopped, {});
    if (!done)
        return failedConnection(LinkError::NetworkTimeout,
                                "no answer to the connect within " + std::to_string(timeoutMs) + " ms");
    // A default TcpConnection has error None and no stream: the caller goes on with its own
    // socket.
    return {};
}

bool waitInSlices(int milliseconds, const OpenWait& wait, const std::function<bool(int sliceMs)>& ready) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The stop is checked before every slice, the first one included.
        if (wait.stopRequested && wait.stopRequested()) return false;
        const int left = milliseconds - elapsedMs(start);
        if (left <= 0) return true;
        // The last slice is cut to what is left: 25 ms runs as 10, 10 and 5.
        if (ready(left < SliceMs ? left : SliceMs)) return true;
        if (wait.processMessages) wait.processMessages();
    }
}

bool isNumericAddress(const std::string& host) {
    if (host.find(':') != std::string::npos) return true;   // only IPv6 addresses have colons
    int dots = 0;
    for (const char c : host) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    // Only digits and exactly three dots qualify, so "1.2.3" counts as a name; the value of each
    // part is not checked here.
    return dots == 3;
}

ResolvedHost resolveHost(const std::string& host, int timeoutMs, const OpenWait& wait, const HostLookUp& lookUp) {
    // A numeric address is converted directly on the caller's thread, without starting a thread.
    if (isNumericAddress(host)) return lookUp(host);

    auto pending = std::make_shared<PendingLookUp>();
    // The thread takes host, lookUp and the shared state by value, so it refers to nothing of
    // resolveHost's once that returns.
    std::thread([pending, host, lookUp] {
        ResolvedHost result = lookUp(host);
        const std::lock_guard<std::mutex> lock(pending->mutex);
        pending->result = std::move(result);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();

    const bool notStopped = waitInSlices(timeoutMs, wait, [&pending](int sliceMs) {
        std::unique_lock<std::mutex> lock(pending->mutex);
        // The predicate form returns at once when finished is set and guards against spurious
        // wakeups; the notify ends a slice early.
        return pending->done.wait_for(lock, std::chrono::milliseconds(sliceMs), [&] { return pending->finished; });
    });
    const std::lock_guard<std::mutex> lock(pending->mutex);
    // Checked again under the lock: a look-up that finished after the last slice still has its
    // result used.
    if (pending->finished) return pending->result;
    ResolvedHost unfinished;
    unfinished.error = notStopped ? LinkError::NetworkTimeout : LinkError::Stopped;
    if (notStopped) unfinished.systemText = "the name look-up took longer than " + std::to_string(timeoutMs) + " ms";
    return unfinished;
}
