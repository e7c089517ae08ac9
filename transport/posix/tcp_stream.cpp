/*
 * Implements the POSIX side of the TCP transport. lookUpHostBlocking turns a host into numeric
 * address strings through getaddrinfo and getnameinfo. connectTcp opens a non-blocking socket for
 * a numeric address, starts the connect and waits for it through awaitConnect in poll slices, then
 * reads the outcome from SO_ERROR. The connected descriptor is owned by PosixTcpStream, whose
 * sendAll and receive poll around EAGAIN because the socket stays non-blocking. connectError maps
 * the errno of a connect to a LinkError.
 */
#include "transport/tcp_stream.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class PosixTcpStream final : public TcpStream {
public:
    explicit PosixTcpStream(int fd) : fd_(fd) {}
    // Owns the descriptor: it is closed exactly once, here, and copying is deleted so no second
    // owner can close it again.
    ~PosixTcpStream() override { ::close(fd_); }
    PosixTcpStream(const PosixTcpStream&) = delete;
    PosixTcpStream& operator=(const PosixTcpStream&) = delete;

    // Loops over partial sends, so `done` advances by whatever each send took until all `count`
    // bytes are out; a count of 0 returns true at once.
    bool sendAll(const uint8_t* data, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            // MSG_NOSIGNAL: a closed connection is an error here, not SIGPIPE.
            const ssize_t n = ::send(fd_, data + done, count - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The socket is non-blocking, so a full send buffer shows up as EAGAIN; it waits up to
            // SendStallLimitMs for room, and a peer that takes nothing for that long makes the
            // send fail rather than hold the caller.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd pfd{fd_, POLLOUT, 0};
                if (::poll(&pfd, 1, SendStallLimitMs) <= 0) return false;
                continue;
            }
            // A send of 0 bytes, or any other error, ends the send as failed.
            return false;
        }
        return true;
    }

    int receive(uint8_t* buffer, std::size_t size, int waitMs) override {
        // Bytes already queued are taken without polling; only when none are there does it wait.
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // A wait of 0 or less means look without waiting: nothing there is reported as 0.
            if (waitMs <= 0) return 0;
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, waitMs) <= 0) return 0;
            // One retry after poll; a wakeup that still finds nothing counts as no data, not as an
            // error.
            n = ::recv(fd_, buffer, size, 0);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
        }
        return n > 0 ? static_cast<int>(n) : -1;   // 0: the server closed the connection
    }

private:
    static constexpr int SendStallLimitMs = 1000;
    int fd_;
};

// Unreachable, down and timed-out networks are all reported as NetworkTimeout; only a refusal gets
// its own error, and anything else is SystemError.
LinkError connectError(int error) {
    switch (error) {
    case ECONNREFUSED: return LinkError::ConnectionRefused;
    case ETIMEDOUT:
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return LinkError::NetworkTimeout;
    default: return LinkError::SystemError;
    }
}

}  // namespace

ResolvedHost lookUpHostBlocking(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_ADDRCONFIG keeps only the address families this machine has configured; a numeric host
    // gets AI_NUMERICHOST so no name query is made.
    hints.ai_flags = AI_ADDRCONFIG | (isNumericAddress(host) ? AI_NUMERICHOST : 0);
    addrinfo* list = nullptr;
    ResolvedHost result;
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (status != 0) {
        result.error = status == EAI_SYSTEM ? LinkError::SystemError : LinkError::HostNotFound;
        // With EAI_SYSTEM the reason is in errno, otherwise in gai_strerror's text for the status.
        result.systemText = status == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(status);
        return result;
    }
    // Each entry is turned back into numeric text in getaddrinfo's order; an entry that cannot be
    // converted is skipped.
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        char text[NI_MAXHOST] = {};
        if (::getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0)
            result.addresses.emplace_back(text);
    }
    ::freeaddrinfo(list);
    // A look-up that succeeded but gave no usable entry is reported as HostNotFound with no system
    // text.
    if (result.addresses.empty()) result.error = LinkError::HostNotFound;
    return result;
}

TcpConnection connectTcp(const std::string& address, uint16_t port, int timeoutMs, const OpenWait& wait) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Numeric host and port only: no name look-up happens here, and only the first entry of the
    // list is tried.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int status = ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &list);
    // A name instead of a numeric address fails here as HostNotFound.
    if (status != 0) return failedConnection(LinkError::HostNotFound, ::gai_strerror(status));
    // SOCK_NONBLOCK makes connect return EINPROGRESS instead of blocking, which is what lets the
    // wait run in slices.
    const int fd = ::socket(list->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // errno is saved before freeaddrinfo, which could change it.
        const int error = errno;
        ::freeaddrinfo(list);
        return failedConnection(LinkError::SystemError, std::strerror(error));
    }
    auto stream = std::make_unique<PosixTcpStream>(fd);   // closes the socket on every way out
    const int on = 1;
    // Nagle off; the request is still right if the system refuses.
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    // The clock starts just before connect, so connectMs covers the handshake alone.
    const auto start = std::chrono::steady_clock::now();
    const int connected = ::connect(fd, list->ai_addr, list->ai_addrlen);
    const int connectErrno = errno;
    ::freeaddrinfo(list);
    if (connected != 0 && connectErrno != EINPROGRESS)
        return failedConnection(connectError(connectErrno), std::strerror(connectErrno));

    if (connected != 0) {
        // A non-blocking connect reports it has finished, whether it succeeded or failed, by
        // making the socket writable.
        const TcpConnection waited = awaitConnect(timeoutMs, wait, [fd](int sliceMs) {
            pollfd pfd{fd, POLLOUT, 0};
            return ::poll(&pfd, 1, sliceMs) > 0;
        });
        if (waited.error != LinkError::None) return failedConnection(waited.error, waited.systemText);
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the connect's outcome, for example ECONNREFUSED, which connectError turns
    // into ConnectionRefused; if getsockopt itself fails, its own errno is taken as the reason.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return failedConnection(connectError(error), std::strerror(error));

    return madeConnection(std::move(stream), start);
}
