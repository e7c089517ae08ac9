/*
 * Gives the program TCP on Windows through Winsock. A host name is resolved to numeric address
 * texts, and connectTcp opens a non-blocking socket to one such address, waits for the connect in
 * slices through awaitConnect and hands the socket over as a WinsockTcpStream. Winsock is started
 * on first use by either entry point. When the socket would block, the stream waits with WSAPoll:
 * send for at most SendStallLimitMs per stall, receive for at most waitMs.
 */
#include "transport/tcp_stream.h"

#include <chrono>

#include <winsock2.h>
#include <ws2tcpip.h>

#include "base/text_win32.h"

namespace {

// Winsock is started once for the process and left running to its end.
bool winsockStarted() {
    // A function-local static is initialised once even with several threads calling, so WSAStartup
    // runs at most once and a failed start is not retried.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

class WinsockTcpStream final : public TcpStream {
public:
    explicit WinsockTcpStream(SOCKET socket) : socket_(socket) {}
    ~WinsockTcpStream() override { ::closesocket(socket_); }
    WinsockTcpStream(const WinsockTcpStream&) = delete;
    WinsockTcpStream& operator=(const WinsockTcpStream&) = delete;

    // Sends until all count bytes are out. A send that would block waits for room for up to
    // SendStallLimitMs, and that wait starts afresh after each partial send, so a slow but moving
    // peer is not cut off.
    bool sendAll(const uint8_t* data, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            const int n = ::send(socket_, reinterpret_cast<const char*>(data + done), static_cast<int>(count - done), 0);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
                WSAPOLLFD pfd{socket_, POLLWRNORM, 0};
                // Zero is a time-out and a negative value a poll error, and either fails the send.
                if (::WSAPoll(&pfd, 1, SendStallLimitMs) <= 0) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    // Returns the bytes read, or 0 when nothing arrived: at once for a waitMs of 0 or below,
    // otherwise after up to waitMs. Returns -1 when the connection is closed or has failed.
    int receive(uint8_t* buffer, std::size_t size, int waitMs) override {
        int n = ::recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            if (waitMs <= 0) return 0;
            WSAPOLLFD pfd{socket_, POLLRDNORM, 0};
            if (::WSAPoll(&pfd, 1, waitMs) <= 0) return 0;
            n = ::recv(socket_, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
            if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) return 0;
        }
        return n > 0 ? n : -1;   // 0: the server closed the connection
    }

private:
    static constexpr int SendStallLimitMs = 1000;
    SOCKET socket_;
};

// Sorts a connect error into refused, timed out or unreachable, or a plain system error for any
// other code.
LinkError connectError(int error) {
    switch (error) {
    case WSAECONNREFUSED: return LinkError::ConnectionRefused;
    case WSAETIMEDOUT:
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
    case WSAEHOSTDOWN: return LinkError::NetworkTimeout;
    default: return LinkError::SystemError;
    }
}

}  // namespace

ResolvedHost lookUpHostBlocking(const std::string& host) {
    ResolvedHost result;
    if (!winsockStarted()) {
        result.error = LinkError::SystemError;
        result.systemText = "Winsock could not be started";
        return result;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_ADDRCONFIG leaves out families the machine has no address for, and a numeric host is
    // parsed with no name lookup.
    hints.ai_flags = AI_ADDRCONFIG | (isNumericAddress(host) ? AI_NUMERICHOST : 0);
    addrinfo* list = nullptr;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (status != 0) {
        result.error = LinkError::HostNotFound;
        result.systemText = base::systemErrorText(static_cast<DWORD>(status));
        return result;
    }
    // Each result becomes numeric text, and entries getnameinfo cannot render are skipped. If
    // every entry is skipped, the result is HostNotFound with no system text.
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(entry->ai_addr, static_cast<socklen_t>(entry->ai_addrlen), text, sizeof text, nullptr, 0,
                          NI_NUMERICHOST) == 0)
            result.addresses.emplace_back(text);
    }
    ::freeaddrinfo(list);
    if (result.addresses.empty()) result.error = LinkError::HostNotFound;
    return result;
}

TcpConnection connectTcp(const std::string& address, uint16_t port, int timeoutMs, const OpenWait& wait) {
    if (!winsockStarted()) return failedConnection(LinkError::SystemError, "Winsock could not be started");
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Both address and port must be numeric, so no lookup happens here, and only the first entry
    // of the list is tried.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int status = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (status != 0) return failedConnection(LinkError::HostNotFound, base::systemErrorText(static_cast<DWORD>(status)));
    // The socket's family follows the parsed address, and WSA_FLAG_NO_HANDLE_INHERIT keeps child
    // processes from inheriting it.
    const SOCKET socket = ::WSASocketW(list->ai_family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET) {
        const int error = ::WSAGetLastError();
        ::freeaddrinfo(list);
        return failedConnection(LinkError::SystemError, base::systemErrorText(static_cast<DWORD>(error)));
    }
    auto stream = std::make_unique<WinsockTcpStream>(socket);   // closes the socket on every way out
    u_long nonBlocking = 1;
    (void)::ioctlsocket(socket, FIONBIO, &nonBlocking);
    const BOOL on = TRUE;
    // Nagle off; the request is still right if the system refuses.
    (void)::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);

    const auto start = std::chrono::steady_clock::now();
    const int connected = ::connect(socket, list->ai_addr, static_cast<int>(list->ai_addrlen));
    // The error is read before freeaddrinfo, which could otherwise overwrite it.
    const int connectError_ = connected == 0 ? 0 : ::WSAGetLastError();
    ::freeaddrinfo(list);
    if (connected != 0 && connectError_ != WSAEWOULDBLOCK)
        return failedConnection(connectError(connectError_), base::systemErrorText(static_cast<DWORD>(connectError_)));

    if (connected != 0) {
        const TcpConnection waited = awaitConnect(timeoutMs, wait, [socket](int sliceMs) {
            // A failed connect shows as an error, a good one as writable.
            WSAPOLLFD pfd{socket, POLLWRNORM, 0};
            // A failed connect also makes WSAPoll return above zero, so true only ends the wait;
            // the outcome is read from SO_ERROR below.
            return ::WSAPoll(&pfd, 1, sliceMs) > 0;
        });
        if (waited.error != LinkError::None) return failedConnection(waited.error, waited.systemText);
    }
    // SO_ERROR holds the connect result on both the immediate and the waited path. If it cannot be
    // read, the getsockopt error stands in for it.
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        error = ::WSAGetLastError();
    if (error != 0) return failedConnection(connectError(error), base::systemErrorText(static_cast<DWORD>(error)));

    return madeConnection(std::move(stream), start);
}
