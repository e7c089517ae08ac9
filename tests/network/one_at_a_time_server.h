#pragma once
// A device server of the tests' own on 127.0.0.1, as strict as the common
// ones: it serves one connection at a time in front of a serial line (the
// pseudo-terminal of a simulated controller), as socat without fork does: it
// stops listening when it takes a connection, so any other is refused, and
// listens again only a moment after its client left. It counts the
// connections it served. RFC 2217: the line
// setting asked for is set on the line and answered with, PURGE-DATA flushes
// the line; raw TCP: the bytes pass as they are.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "base/line_settings.h"
#include "base/line_termios.h"
#include "transport/telnet_client.h"

namespace nettest {

// A socket listening on 127.0.0.1 at port (0: one the system picks, put in
// bound), the address free to take again at once; -1 when it cannot.
inline int listenOnLoopback(uint16_t port, int backlog, uint16_t& bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    (void)::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound = ntohs(address.sin_port);
    return fd;
}

class OneAtATimeServer {
public:
    // line: the device of the serial line; lineSetting: where a raw server keeps it.
    OneAtATimeServer(std::string line, bool rfc2217, const std::string& lineSetting, int freeAfterCloseMs = 300)
        : line_(std::move(line)), rfc2217_(rfc2217), freeAfterCloseMs_(freeAfterCloseMs) {
        if (const auto setting = parseLineSettings(lineSetting)) setting_ = *setting;
        listener_ = listenAt(0);
        listening_ = listener_ >= 0;
        thread_ = std::thread([this] { run(); });
    }
    ~OneAtATimeServer() {
        stop_ = true;
        thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    OneAtATimeServer(const OneAtATimeServer&) = delete;
    OneAtATimeServer& operator=(const OneAtATimeServer&) = delete;

    std::string url() const { return (rfc2217_ ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:") + std::to_string(port_); }
    int served() const { return served_; }
    // Waits until the server listens again after its last client (at most 5 s).
    bool waitUntilListening() const {
        for (int i = 0; i < 500 && !listening_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return listening_;
    }
    // Data bytes that reached the line.
    std::size_t bytesToLine() const { return toLine_; }
    void resetCounts() {
        served_ = 0;
        toLine_ = 0;
    }

private:
    int listenAt(uint16_t port) {
        uint16_t bound = 0;
        const int fd = listenOnLoopback(port, 4, bound);
        if (port == 0) port_ = bound;
        return fd;
    }

    void run() {
        while (!stop_) {
            pollfd pfd{listener_, POLLIN, 0};
            if (listener_ < 0 || ::poll(&pfd, 1, 20) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            listening_ = false;
            ::close(listener_);
            listener_ = -1;
            ++served_;
            serve(client);
            ::close(client);
            // The port is freed a moment after the client left.
            std::this_thread::sleep_for(std::chrono::milliseconds(freeAfterCloseMs_));
            listener_ = listenAt(port_);
            listening_ = listener_ >= 0;
        }
    }

    void setLine(int fd) {
        termios tio{};
        if (::tcgetattr(fd, &tio) == 0 && applyLineSetting(tio, setting_)) (void)::tcsetattr(fd, TCSANOW, &tio);
    }

    void send(int fd, const std::vector<uint8_t>& bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    void serve(int client) {
        using namespace telnet;
        const int line = ::open(line_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (line < 0) return;
        setLine(line);
        if (rfc2217_) send(client, {IAC, WILL, OptionBinary, IAC, DO, OptionBinary, IAC, DO, OptionComPort});
        enum { Data, Iac, Verb, Sub, SubIac } state = Data;
        std::vector<uint8_t> sub;
        while (!stop_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {line, POLLIN, 0}};
            if (::poll(fds, 2, 20) <= 0) continue;
            uint8_t chunk[512];
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(line, chunk, sizeof chunk);
                std::vector<uint8_t> out;
                for (ssize_t i = 0; i < n; ++i) {
                    out.push_back(chunk[i]);
                    if (rfc2217_ && chunk[i] == IAC) out.push_back(IAC);
                }
                send(client, out);
            }
            if (!(fds[0].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            std::vector<uint8_t> data;
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t b = chunk[i];
                if (!rfc2217_) {
                    data.push_back(b);
                    continue;
                }
                switch (state) {
                case Data:
                    if (b == IAC) state = Iac;
                    else data.push_back(b);
                    break;
                case Iac:
                    if (b == IAC) data.push_back(b);
                    state = b == SB ? Sub : b == IAC ? Data : (b >= WILL && b <= DONT) ? Verb : Data;
                    sub.clear();
                    break;
                case Verb: state = Data; break;
                case Sub:
                    if (b == IAC) state = SubIac;
                    else sub.push_back(b);
                    break;
                case SubIac:
                    state = b == SE ? Data : Sub;
                    if (b == SE) answer(client, line, sub);
                    else sub.push_back(b);
                    break;
                }
            }
            if (!data.empty()) {
                (void)::write(line, data.data(), data.size());
                toLine_ += data.size();
            }
        }
        ::close(line);
    }

    void answer(int client, int line, std::vector<uint8_t> sub) {
        using namespace telnet;
        if (sub.size() < 3 || sub[0] != OptionComPort) return;
        const uint8_t command = sub[1];
        if (command == SetBaudRate && sub.size() == 6) {
            setting_.baud = static_cast<int>((uint32_t{sub[2]} << 24) | (uint32_t{sub[3]} << 16) |
                                             (uint32_t{sub[4]} << 8) | uint32_t{sub[5]});
            setLine(line);
        } else if (command == SetParity) {
            setting_.evenParity = sub[2] == ParityEven;
            setLine(line);
        } else if (command == PurgeData) {
            (void)::tcflush(line, TCIOFLUSH);
        }
        sub[1] = static_cast<uint8_t>(command + ServerReplyOffset);
        std::vector<uint8_t> bytes{IAC, SB};
        for (const uint8_t b : sub) {
            bytes.push_back(b);
            if (b == IAC) bytes.push_back(IAC);
        }
        bytes.push_back(IAC);
        bytes.push_back(SE);
        send(client, bytes);
    }

    std::string line_;
    bool rfc2217_;
    int freeAfterCloseMs_;
    LineSetting setting_{};
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    std::atomic<bool> listening_{true};
    std::atomic<std::size_t> toLine_{0};
};

}  // namespace nettest
