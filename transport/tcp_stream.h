#pragma once
// A TCP connection to a network device server, one file per platform
// (link/posix/tcp_stream.cpp, link/win32/tcp_stream_win32.cpp): the name
// look-up and the connect, both waiting in short slices so that the caller's
// messages keep being processed and a stop is heeded, and a connected stream
// with Nagle's algorithm off so that the pauses between the bytes of a
// request survive on the wire.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/link_error.h"
#include "link/open_wait.h"

class TcpStream {
public:
    virtual ~TcpStream() = default;
    // Sends every byte; false when the connection failed or was closed.
    virtual bool sendAll(const uint8_t* data, std::size_t count) = 0;
    // Waits at most waitMs for bytes and takes what has arrived: the count,
    // 0 when nothing came, -1 when the server closed the connection or it failed.
    virtual int receive(uint8_t* buffer, std::size_t size, int waitMs) = 0;
};

// How a look-up or a connect ended: error None and the result, or why not.
struct NetworkOutcome {
    LinkError error = LinkError::None;
    std::string systemText;   // the system's words, when it had some
};

struct ResolvedHost : NetworkOutcome {
    std::vector<std::string> addresses;   // numeric, in the order to try
};

struct TcpConnection : NetworkOutcome {
    std::unique_ptr<TcpStream> stream;
    int connectMs = 0;                    // how long the connect took: a round trip
};

// A connect that failed, with its reason.
TcpConnection failedConnection(LinkError error, std::string systemText);
// A connect that succeeded, with the time it took since `start`.
TcpConnection madeConnection(std::unique_ptr<TcpStream> stream, std::chrono::steady_clock::time_point start);
// Waits for a connect under way until `settled` (asked with the slice to
// wait) says it has: error None then, else Stopped or NetworkTimeout.
TcpConnection awaitConnect(int timeoutMs, const OpenWait& wait, const std::function<bool(int sliceMs)>& settled);

// The system's name look-up, blocking: what the look-up seam replaces in tests.
using HostLookUp = std::function<ResolvedHost(const std::string& host)>;
ResolvedHost lookUpHostBlocking(const std::string& host);

// True for an address written as numbers (IPv4 or IPv6), which needs no look-up.
bool isNumericAddress(const std::string& host);

// Looks up a host within timeoutMs without blocking the caller: a numeric
// address at once, a name on a thread of its own while the caller's messages
// are processed. Ends with NetworkTimeout when the time runs out and Stopped
// when a stop is asked for (the look-up thread is left to finish on its own).
ResolvedHost resolveHost(const std::string& host, int timeoutMs, const OpenWait& wait,
                         const HostLookUp& lookUp = lookUpHostBlocking);

// Connects to a numeric address within timeoutMs, processing the caller's
// messages meanwhile.
TcpConnection connectTcp(const std::string& address, uint16_t port, int timeoutMs, const OpenWait& wait);
using TcpConnector = std::function<TcpConnection(const std::string& address, uint16_t port, int timeoutMs,
                                                 const OpenWait& wait)>;

// Waits up to `milliseconds` in slices of about `sliceMs`, processing the
// caller's messages after each; false when a stop was asked for. `ready` is
// asked before each slice and ends the wait early.
bool waitInSlices(int milliseconds, const OpenWait& wait, const std::function<bool(int sliceMs)>& ready);
