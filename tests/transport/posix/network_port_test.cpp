// Network ports against small servers on 127.0.0.1 run by the test itself:
// the Telnet negotiation and line setting, data both ways, the banner, the
// claim, and each failure with its reason. Name look-up failures and slow
// look-ups go through the look-up seam: nothing here leaves this machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "../../network/one_at_a_time_server.h"
#include "i18n/failures.h"
#include "link/frame.h"
#include "link/link.h"
#include "transport/network_port.h"
#include "transport/telnet_client.h"

using namespace telnet;

namespace {

using Bytes = std::vector<uint8_t>;

// A listening socket on 127.0.0.1 and a thread that serves one connection
// with the given behaviour.
class LoopbackServer {
public:
    using Serve = std::function<void(int fd)>;
    // port 0: one the system picks.
    explicit LoopbackServer(Serve serve, int backlog = 4, uint16_t port = 0) {
        listener_ = nettest::listenOnLoopback(port, backlog, port_);
        EXPECT_GE(listener_, 0);
        if (serve)
            thread_ = std::thread([this, serve = std::move(serve)] {
                pollfd pfd{listener_, POLLIN, 0};
                if (::poll(&pfd, 1, 5000) <= 0) return;
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                serve(fd);
                ::close(fd);
            });
    }
    ~LoopbackServer() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    int fd() const { return listener_; }
    // Connections made to it and not yet accepted, taken now: how many.
    int takePending() const {
        int count = 0;
        for (pollfd pfd{listener_, POLLIN, 0}; ::poll(&pfd, 1, 0) > 0; ++count) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) break;
            ::close(fd);
        }
        return count;
    }
    NetworkUrl url(NetworkScheme scheme) const { return {scheme, "127.0.0.1", port_}; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

void sendBytes(int fd, const Bytes& bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

// Reads until `enough` says so or 2 s pass.
Bytes readUntil(int fd, const std::function<bool(const Bytes&)>& enough) {
    Bytes got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!enough(got) && std::chrono::steady_clock::now() < end) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) continue;
        uint8_t chunk[256];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

bool endsWith(const Bytes& bytes, const Bytes& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - static_cast<long>(tail.size()));
}

// An RFC 2217 server in the manner of ser2net: takes the options, answers
// each line setting with `parity` for the parity, sends a banner, then
// echoes what it receives as data until `stop` is seen.
struct TelnetServer {
    uint8_t parity = 0;   // 0: the parity asked for
    Bytes received;       // data and commands, as on the wire, after the negotiation
    LoopbackServer::Serve serve() {
        return [this](int fd) {
            sendBytes(fd, {IAC, WILL, OptionBinary, IAC, DO, OptionBinary, IAC, DO, OptionComPort, IAC, WILL, 1});
            Bytes settings = readUntil(fd, [](const Bytes& b) { return endsWith(b, {IAC, SB, 44, 4, 1, IAC, SE}); });
            const std::size_t at = [&] {
                for (std::size_t i = 0; i + 4 < settings.size(); ++i)
                    if (settings[i] == IAC && settings[i + 1] == SB && settings[i + 3] == SetBaudRate) return i;
                return settings.size();
            }();
            Bytes answers(settings.begin() + static_cast<long>(at), settings.end());
            for (std::size_t i = 0; i + 4 < answers.size(); ++i) {
                if (answers[i] != IAC || answers[i + 1] != SB) continue;
                if (answers[i + 3] == SetParity && parity) answers[i + 4] = parity;
                answers[i + 3] = static_cast<uint8_t>(answers[i + 3] + ServerReplyOffset);
            }
            sendBytes(fd, answers);
            sendBytes(fd, {'w', 'e', 'l', 'c', 'o', 'm', 'e', '\r', '\n'});
            received = readUntil(fd, [](const Bytes& b) { return endsWith(b, {'!'}); });
            // The reply: an IAC in the data, doubled as Telnet wants.
            sendBytes(fd, {'o', 'k', IAC, IAC, '\r'});
            (void)readUntil(fd, [](const Bytes&) { return false; });
        };
    }
};

int readAll(ByteDevice& device, Bytes& into, std::size_t count) {
    for (int tries = 0; tries < 2000 && into.size() < count; ++tries) {
        uint8_t byte = 0;
        if (device.readByte(byte) == 1) into.push_back(byte);
    }
    return static_cast<int>(into.size());
}

}  // namespace

TEST(NetworkPort, Rfc2217SetsTheLineAndCarriesDataBothWays) {
    TelnetServer behaviour;
    LoopbackServer server(behaviour.serve());
    OpenResult opened = NetworkPort::open(server.url(NetworkScheme::Rfc2217), "19200,e,8,1");
    ASSERT_FALSE(opened.failure.failed()) << describeFailure(opened.failure);
    EXPECT_EQ(opened.failure.device, "rfc2217://127.0.0.1:" + std::to_string(server.port()));
    ASSERT_TRUE(opened.device);
    EXPECT_GE(opened.device->replyAllowanceMs(), 1);   // the measured round trip, rounded up
    EXPECT_NE(opened.device->traceNote().find("replies awaited 200 + "), std::string::npos);

    // The banner sent before the first request is not part of any reply.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Bytes request{0x01, 0xFF, '\r', '!'};
    ASSERT_TRUE(opened.device->write(request.data(), request.size()));
    Bytes reply;
    readAll(*opened.device, reply, 4);
    EXPECT_EQ(reply, (Bytes{'o', 'k', 0xFF, '\r'}));
    opened.device.reset();
    // The request went with its IAC doubled and its CR bare (binary both ways).
    EXPECT_TRUE(endsWith(behaviour.received, {0x01, 0xFF, 0xFF, '\r', '!'}));
}

TEST(NetworkPort, Rfc2217LineSettingTheServerDoesNotTakeIsRefused) {
    TelnetServer behaviour;
    behaviour.parity = ParityNone;   // ser2net on a pseudo-terminal
    LoopbackServer server(behaviour.serve());
    const OpenResult opened = NetworkPort::open(server.url(NetworkScheme::Rfc2217), "19200,e,8,1");
    EXPECT_EQ(opened.failure.error, LinkError::LineSettingRefused);
    EXPECT_EQ(opened.failure.systemText, "the server set parity none, not even");
    EXPECT_FALSE(opened.device);
}

TEST(NetworkPort, RawPortPassesBytesAsTheyAre) {
    Bytes received;
    LoopbackServer server([&received](int fd) {
        received = readUntil(fd, [](const Bytes& b) { return b.size() >= 3; });
        sendBytes(fd, {0xFF, 0x0D, 0x00});
    });
    OpenResult opened = NetworkPort::open(server.url(NetworkScheme::Raw), "not looked at");
    ASSERT_FALSE(opened.failure.failed()) << describeFailure(opened.failure);
    const Bytes request{0xFF, 0x0D, 0x00};
    ASSERT_TRUE(opened.device->write(request.data(), request.size()));
    Bytes reply;
    readAll(*opened.device, reply, 3);
    EXPECT_EQ(reply, (Bytes{0xFF, 0x0D, 0x00}));
    opened.device.reset();
    EXPECT_EQ(received, request);
}

TEST(NetworkPort, ASecondOpenOfTheSameServerPortIsInUse) {
    LoopbackServer server([](int fd) { (void)readUntil(fd, [](const Bytes&) { return false; }); });
    OpenResult first = NetworkPort::open(server.url(NetworkScheme::Raw), "");
    ASSERT_FALSE(first.failure.failed()) << describeFailure(first.failure);
    // The claim is on the server's port, whatever the scheme.
    const OpenResult second = NetworkPort::open(server.url(NetworkScheme::Rfc2217), "19200,e,8,1");
    EXPECT_EQ(second.failure.error, LinkError::PortInUse);
    EXPECT_EQ(second.failure.holders, std::vector<PortHolder>{PortHolder::anotherCopy()});
    EXPECT_EQ(describeFailure(second.failure), server.url(NetworkScheme::Rfc2217).text() +
                                                   ": in use by another qx530config or qx530ctl on this PC");
    first.device.reset();
}

TEST(NetworkPort, ServerClosingMidReplyEndsTheExchangeWithItsReason) {
    LoopbackServer server([](int fd) {
        (void)readUntil(fd, [](const Bytes& b) { return endsWith(b, {'\r'}); });
        sendBytes(fd, {0x03, '0', '1'});   // the start of a reply, then the connection ends
    });
    Link link;
    const NetworkUrl url = server.url(NetworkScheme::Raw);
    link.setOpener([url](int, const std::string& setting, const OpenWait&) { return NetworkPort::open(url, setting); });
    ASSERT_FALSE(link.open(5, "19200,e,8,1").failed());
    const auto start = std::chrono::steady_clock::now();
    const Exchange exchange = link.send("00AC");
    EXPECT_EQ(exchange.error, LinkError::ConnectionClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(NetworkPort, ConnectFailuresHaveTheirOwnReasons) {
    // A port nobody listens at: the listener is closed before the connect.
    uint16_t closedPort = 0;
    { closedPort = LoopbackServer(nullptr).port(); }
    const OpenResult refused = NetworkPort::open({NetworkScheme::Rfc2217, "127.0.0.1", closedPort}, "19200,e,8,1");
    EXPECT_EQ(refused.failure.error, LinkError::ConnectionRefused);

    NetworkSeams seams;
    seams.lookUp = [](const std::string&) {
        ResolvedHost none;
        none.error = LinkError::HostNotFound;
        none.systemText = "Name or service not known";
        return none;
    };
    const OpenResult unknown = NetworkPort::open({NetworkScheme::Raw, "no-such-server", 7000}, "", {}, seams);
    EXPECT_EQ(unknown.failure.error, LinkError::HostNotFound);
    EXPECT_EQ(unknown.failure.device, "socket://no-such-server:7000");
    EXPECT_EQ(unknown.failure.systemText, "Name or service not known");
}

TEST(NetworkPort, SilentTelnetServerTimesOutWithTheWindowStillServed) {
    LoopbackServer server([](int fd) { (void)readUntil(fd, [](const Bytes&) { return false; }); });
    NetworkSeams seams;
    seams.negotiationTimeoutMs = 300;
    int pumped = 0;
    const OpenWait wait{[&pumped] { ++pumped; }, {}};
    const auto start = std::chrono::steady_clock::now();
    const OpenResult opened = NetworkPort::open(server.url(NetworkScheme::Rfc2217), "19200,e,8,1", wait, seams);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(opened.failure.error, LinkError::NetworkTimeout);
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_GE(pumped, 3);   // messages processed all along (every 10 ms on an idle machine)
}

TEST(NetworkPort, ConnectThatHangsTimesOutOrStops) {
    // A listener whose accept queue is full drops further connects, which
    // then hang as towards a host that does not answer.
    LoopbackServer server(nullptr, 0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    int pumped = 0;
    const TcpConnection hung = connectTcp("127.0.0.1", server.port(), 300, OpenWait{[&pumped] { ++pumped; }, {}});
    EXPECT_EQ(hung.error, LinkError::NetworkTimeout);
    EXPECT_GE(pumped, 3);

    int asked = 0;
    const TcpConnection stopped =
        connectTcp("127.0.0.1", server.port(), 5000, OpenWait{{}, [&asked] { return ++asked > 3; }});
    EXPECT_EQ(stopped.error, LinkError::Stopped);
    ::close(filler);
}

TEST(NetworkPort, SlowNameLookUpTimesOutOrStopsWithoutBlocking) {
    // The look-up thread outlives the wait; it holds what it needs itself.
    auto release = std::make_shared<std::atomic<bool>>(false);
    const HostLookUp slow = [release](const std::string&) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ResolvedHost found;
        found.addresses = {"127.0.0.1"};
        return found;
    };
    int pumped = 0;
    const ResolvedHost late = resolveHost("device-server", 200, OpenWait{[&pumped] { ++pumped; }, {}}, slow);
    EXPECT_EQ(late.error, LinkError::NetworkTimeout);
    EXPECT_GE(pumped, 3);
    const ResolvedHost stopped = resolveHost("device-server", 5000, OpenWait{{}, [] { return true; }}, slow);
    EXPECT_EQ(stopped.error, LinkError::Stopped);
    release->store(true);

    const ResolvedHost quick = resolveHost("device-server", 2000, {}, slow);
    EXPECT_EQ(quick.error, LinkError::None);
    EXPECT_EQ(quick.addresses, (std::vector<std::string>{"127.0.0.1"}));
}

namespace {

// Sends `total` bytes of `fill` in large pieces, or until the client has gone
// or 5 s have passed; false when the client went first.
bool flood(int fd, std::size_t total, uint8_t fill = 'x') {
    const Bytes piece(std::size_t{64} * 1024, fill);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (std::size_t sent = 0; sent < total && std::chrono::steady_clock::now() < end;) {
        const ssize_t n = ::send(fd, piece.data(), std::min(piece.size(), total - sent), MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

constexpr std::size_t FloodBytes = std::size_t{4} * 1024 * 1024;

}  // namespace

TEST(HostileServer, WhatNothingReadsIsBoundedAndNamed) {
    struct Case {
        const char* name;
        LoopbackServer::Serve serve;
        LinkError error;
        const char* named;   // in the trace note, or the failure's own words
        int negotiationMs;   // how long the server may take to answer
    };
    TelnetServer answering;
    const Case cases[] = {
        // Before, the port kept all of it: 4 MB here, hundreds in a few seconds.
        {"4 MB of data before the options are answered",
         [&answering](int fd) {
             if (flood(fd, FloodBytes)) answering.serve()(fd);
         },
         LinkError::None, "byte(s) of data that nothing read dropped beyond the 1024-byte receive buffer", 5000},
        {"data without end, the options never answered", [](int fd) { (void)flood(fd, SIZE_MAX); },
         LinkError::NetworkTimeout, "byte(s) of data that nothing read dropped beyond the 1024-byte receive buffer",
         500},
        {"a subnegotiation without end",
         [](int fd) {
             sendBytes(fd, {IAC, SB, OptionComPort, SetBaudRate + ServerReplyOffset});
             (void)flood(fd, SIZE_MAX, 0);
         },
         LinkError::NetworkTimeout, "did not answer the Telnet options within 500 ms", 500},
        {"option requests without end, nothing read of our answers",
         [](int fd) {
             Bytes requests;
             for (int i = 0; i < 20000; ++i) requests.insert(requests.end(), {IAC, DO, 99});
             const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             while (std::chrono::steady_clock::now() < end &&
                    ::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) > 0) {
             }
         },
         LinkError::NetworkTimeout, "did not answer the Telnet options", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(c.serve);
        NetworkSeams seams;
        seams.negotiationTimeoutMs = c.negotiationMs;
        const auto start = std::chrono::steady_clock::now();
        OpenResult opened = NetworkPort::open(server.url(NetworkScheme::Rfc2217), "19200,e,8,1", {}, seams);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(c.negotiationMs + 2500));
        const LinkError error = opened.failure.error;
        EXPECT_TRUE(error == c.error || (c.error == LinkError::NetworkTimeout && error == LinkError::ConnectionClosed))
            << describeFailure(opened.failure);
        if (opened.device) {
            auto& port = static_cast<NetworkPort&>(*opened.device);
            EXPECT_LE(port.mostBuffered(), std::size_t{Link::ReceiveBufferSize});
            EXPECT_NE(port.traceNote().find(c.named), std::string::npos) << port.traceNote();
            // Dropped or kept, none of it answers a request.
            EXPECT_GE(port.discardPending(), static_cast<int>(FloodBytes) - 4096);
            EXPECT_TRUE(port.overflowNote().empty());
        } else if (error == c.error) {
            EXPECT_NE(opened.failure.systemText.find(c.named), std::string::npos) << opened.failure.systemText;
        }
    }
}

TEST(HostileServer, AnExchangeEndsInTime) {
    struct Case {
        const char* name;
        LoopbackServer::Serve serve;
        LinkError error;
    };
    const Case cases[] = {
        {"a byte every 150 ms",
         [](int fd) {
             (void)readUntil(fd, [](const Bytes& b) { return endsWith(b, {'\r'}); });
             for (int i = 0; i < 40; ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(150));
                 if (::send(fd, "5", 1, MSG_NOSIGNAL) != 1) return;
             }
         },
         LinkError::NoReply},
        {"data without end", [](int fd) { (void)flood(fd, SIZE_MAX, '5'); }, LinkError::Overflow},
        {"ETX without end", [](int fd) { (void)flood(fd, SIZE_MAX, 0x03); }, LinkError::NoReply},
    };
    for (const Case& c : cases) {
        for (const bool window : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (window ? ", in the window" : ", without a window"));
            LoopbackServer server(c.serve);
            Link link;
            const NetworkUrl url = server.url(NetworkScheme::Raw);
            link.setOpener([url](int, const std::string& setting, const OpenWait&) { return NetworkPort::open(url, setting); });
            if (window) link.setProcessMessages([] {});
            ASSERT_FALSE(link.open(5, "19200,e,8,1").failed());
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(link.send("00AC").error, c.error);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
            link.close();
        }
    }
}

namespace {

// An RFC 2217 server that takes one connection at a time and counts them.
// It answers each COM-PORT-OPTION command with the value asked (even parity
// with none when refuseEven), and each request (up to its CR) with `reply`.
// A reply it still holds for the line (`held`, as a device server does with
// a late reply) goes out before the next one, unless a purge dropped it.
class CountingTelnetServer {
public:
    const Bytes reply = buildReplyFrame("01QX530");
    std::atomic<bool> refuseEven{false};
    std::atomic<bool> hangUp{false};   // the connection served now is closed from this side

    CountingTelnetServer() : listener_(nullptr) {
        thread_ = std::thread([this] {
            while (!stop_) {
                if (!accepted()) continue;
                ++connections;
                serve();
                ::close(fd_);
            }
        });
    }
    ~CountingTelnetServer() {
        stop_ = true;
        thread_.join();
    }
    NetworkUrl url() const { return listener_.url(NetworkScheme::Rfc2217); }
    std::atomic<int> connections{0};
    void hold(Bytes late) {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = std::move(late);
    }
    // The COM-PORT-OPTION commands received, in order.
    std::vector<int> commands() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    bool accepted() {
        pollfd pfd{listenerFd(), POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0) return false;
        fd_ = ::accept(listenerFd(), nullptr, nullptr);
        return fd_ >= 0;
    }
    int listenerFd() const { return listener_.fd(); }

    void serve() {
        sendBytes(fd_, {IAC, WILL, OptionBinary, IAC, DO, OptionBinary, IAC, DO, OptionComPort});
        Bytes sub;
        enum { Data, Iac, Verb, Sub, SubIac } state = Data;
        while (!stop_ && !hangUp) {
            pollfd pfd{fd_, POLLIN, 0};
            if (::poll(&pfd, 1, 20) <= 0) continue;
            uint8_t chunk[256];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t b = chunk[i];
                switch (state) {
                case Data:
                    if (b == IAC) state = Iac;
                    else if (b == '\r') answerRequest();
                    break;
                case Iac: state = b == SB ? Sub : b == IAC ? Data : Verb; sub.clear(); break;
                case Verb: state = Data; break;
                case Sub: if (b == IAC) state = SubIac; else sub.push_back(b); break;
                case SubIac:
                    state = b == SE ? Data : Sub;
                    if (b == SE) answerSub(sub);
                    else sub.push_back(b);
                    break;
                }
            }
        }
    }
    void answerRequest() {
        Bytes out;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            out.swap(held_);
        }
        out.insert(out.end(), reply.begin(), reply.end());
        sendBytes(fd_, out);
    }
    void answerSub(Bytes sub) {
        if (sub.size() < 3 || sub[0] != OptionComPort) return;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(sub[1]);
            if (sub[1] == PurgeData) held_.clear();
        }
        if (sub[1] == SetParity && refuseEven && sub[2] == ParityEven) sub[2] = ParityNone;
        sub[1] = static_cast<uint8_t>(sub[1] + ServerReplyOffset);
        Bytes answer{IAC, SB};
        answer.insert(answer.end(), sub.begin(), sub.end());
        answer.insert(answer.end(), {IAC, SE});
        sendBytes(fd_, answer);
    }

    LoopbackServer listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int fd_ = -1;
    std::mutex mutex_;
    std::vector<int> commands_;
    Bytes held_;
};

// A link whose port 5 is the counting server.
struct LinkToServer {
    CountingTelnetServer server;
    Link link;
    LinkToServer() {
        link.setOpener([url = server.url()](int, const std::string& setting, const OpenWait&) { return NetworkPort::open(url, setting); });
    }
};

}  // namespace

TEST(NetworkPort, HeldConnectionChangesTheLineAndPurgesOverTheSameConnection) {
    LinkToServer rig;
    CountingTelnetServer& server = rig.server;
    Link& link = rig.link;
    {
        ConnectionHold hold(link);
        ASSERT_FALSE(link.open(5, "9600,n,8,1").failed());
        link.close();
        // A reply the server still holds from the step before.
        server.hold(buildReplyFrame("99LATE"));
        ASSERT_FALSE(link.open(5, "19200,n,8,1").failed());
        const Exchange exchange = link.send("00AC");
        ASSERT_TRUE(exchange.ok()) << linkErrorName(exchange.error);
        EXPECT_EQ(exchange.frame, std::string(server.reply.begin(), server.reply.end()));
        link.close();
        EXPECT_TRUE(link.keepsConnection());
    }
    EXPECT_FALSE(link.keepsConnection());
    EXPECT_EQ(server.connections, 1);
    // The open's line setting, then the purge before the next one.
    EXPECT_EQ(server.commands(), (std::vector<int>{1, 2, 3, 4, PurgeData, 1, 2, 3, 4}));

    // Without a hold every open is a connection of its own, as before.
    ASSERT_FALSE(link.open(5, "9600,n,8,1").failed());
    link.close();
    ASSERT_FALSE(link.open(5, "9600,n,8,1").failed());
    link.close();
    EXPECT_EQ(server.connections, 3);
}

TEST(NetworkPort, HeldConnectionSurvivesARefusedLineSetting) {
    LinkToServer rig;
    CountingTelnetServer& server = rig.server;
    Link& link = rig.link;
    server.refuseEven = true;
    ConnectionHold hold(link);
    EXPECT_EQ(link.open(5, "19200,e,8,1").error, LinkError::LineSettingRefused);
    EXPECT_EQ(link.open(5, "9600,e,8,1").error, LinkError::LineSettingRefused);
    ASSERT_FALSE(link.open(5, "9600,n,8,1").failed());
    EXPECT_TRUE(link.send("00AC").ok());
    EXPECT_EQ(server.connections, 1);
}

TEST(NetworkPort, HeldConnectionTheServerClosedIsMadeAnew) {
    LinkToServer rig;
    CountingTelnetServer& server = rig.server;
    Link& link = rig.link;
    ConnectionHold hold(link);
    ASSERT_FALSE(link.open(5, "9600,n,8,1").failed());
    link.close();
    server.hangUp = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.hangUp = false;
    ASSERT_FALSE(link.open(5, "19200,n,8,1").failed());
    EXPECT_TRUE(link.send("00AC").ok());
    EXPECT_EQ(server.connections, 2);
}

TEST(NetworkPort, RefusalRightAfterOwnCloseIsTriedAgain) {
    // A server that frees its port a moment after its client leaves: the
    // listener goes, and comes back at the same port 500 ms later.
    auto listener = std::make_unique<LoopbackServer>([](int fd) { (void)readUntil(fd, [](const Bytes&) { return false; }); });
    const NetworkUrl url = listener->url(NetworkScheme::Raw);
    OpenResult first = NetworkPort::open(url, "");
    ASSERT_FALSE(first.failure.failed()) << describeFailure(first.failure);
    first.device.reset();
    listener.reset();
    std::thread back([&listener, port = url.port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        listener = std::make_unique<LoopbackServer>([](int) {}, 4, port);
    });
    const auto start = std::chrono::steady_clock::now();
    const OpenResult second = NetworkPort::open(url, "");
    const auto took = std::chrono::steady_clock::now() - start;
    back.join();
    EXPECT_FALSE(second.failure.failed()) << describeFailure(second.failure);
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
}

namespace {

// The look-up seam: every name given here stands for these addresses.
HostLookUp namesFor(const std::vector<std::string>& addresses) {
    return [addresses](const std::string& host) {
        ResolvedHost found;
        found.addresses = isNumericAddress(host) ? std::vector<std::string>{host} : addresses;
        return found;
    };
}

}  // namespace

TEST(NetworkClaim, IsOnTheServerReachedNotOnItsNameAsWritten) {
    struct Case {
        const char* name;
        const char* host;
        std::vector<std::string> addresses;   // what the look-up gives for it
    };
    const Case cases[] = {
        {"the same address", "127.0.0.1", {}},
        {"a name for it", "device-server", {"127.0.0.1"}},
        {"a name with two addresses, one of them it", "device-server", {"::1", "127.0.0.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(nullptr);   // connections wait, unaccepted, to be counted
        OpenResult first = NetworkPort::open(server.url(NetworkScheme::Raw), "");
        ASSERT_FALSE(first.failure.failed()) << describeFailure(first.failure);
        NetworkSeams seams;
        seams.lookUp = namesFor(c.addresses);
        const NetworkUrl other{NetworkScheme::Rfc2217, c.host, server.port()};
        const OpenResult second = NetworkPort::open(other, "19200,e,8,1", {}, seams);
        EXPECT_EQ(second.failure.error, LinkError::PortInUse) << describeFailure(second.failure);
        EXPECT_EQ(probeNetworkPort(other, 1000, seams.lookUp).error, LinkError::PortInUse);
        // Refused before any connect: the server saw the first copy alone.
        EXPECT_EQ(server.takePending(), 1);
        first.device.reset();
        // Given back with the port: now the other name opens.
        const OpenResult after = NetworkPort::open({NetworkScheme::Raw, c.host, server.port()}, "", {}, seams);
        EXPECT_FALSE(after.failure.failed()) << describeFailure(after.failure);
    }
}

TEST(NetworkClaim, ALongHostNameOpens) {
    // The longest name DNS allows: 253 characters in labels of up to 63.
    std::string longest;
    while (longest.size() < 253) longest += (longest.empty() ? "" : ".") + std::string(63, 'd');
    longest.resize(253);
    LoopbackServer server([](int fd) { (void)readUntil(fd, [](const Bytes&) { return false; }); });
    NetworkSeams seams;
    seams.lookUp = namesFor({"127.0.0.1"});
    const OpenResult opened = NetworkPort::open({NetworkScheme::Raw, longest, server.port()}, "", {}, seams);
    EXPECT_FALSE(opened.failure.failed()) << describeFailure(opened.failure);

    // Long names stay short as claim names, and two of them stay apart.
    const std::string a = networkClaimName(longest, 65535);
    const std::string b = networkClaimName(longest.substr(0, 252) + "e", 65535);
    EXPECT_LE(a.size(), 96u);
    EXPECT_NE(a, b);
    EXPECT_EQ(networkClaimName("fe80::1%eth0", 7000), "qx530-net-fe80__1_eth0-7000");
}
