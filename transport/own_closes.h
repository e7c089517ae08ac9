#pragma once
// Connections this process closed, by server, and the connect that allows
// for them: many device servers free their serial port a moment after a
// client leaves and refuse the next connection until then, so a refusal right
// after our own close is not yet a reason to give up.
#include <cstdint>
#include <string>

#include "link/open_wait.h"
#include "transport/tcp_stream.h"

// Records that this process has just closed its connection to address:port.
void noteOwnClose(const std::string& address, uint16_t port);

// Milliseconds since this process last closed its connection to
// address:port; -1 when it never did.
long long msSinceOwnClose(const std::string& address, uint16_t port);

// How long after our own close a refusal is tried again, and how often.
constexpr int OwnCloseGraceMs = 2000;
constexpr int RefusedRetryMs = 200;

// Connects through `connect`; a refusal within OwnCloseGraceMs of this
// process's own close of the same server is tried again every RefusedRetryMs
// until that time has passed (the last refusal then stands). The caller's
// messages are processed while it waits, and a stop ends the wait (Stopped).
TcpConnection connectAllowingOwnClose(const TcpConnector& connect, const std::string& address, uint16_t port,
                                      int timeoutMs, const OpenWait& wait);
