#include "transport/network_port.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "transport/own_closes.h"

namespace {

constexpr std::size_t ReceiveChunk = 512;
// What the port keeps of the server's data while nothing reads it (during the
// negotiation, say): as much as the link's receive buffer holds. A reply
// longer than that overflows the link anyway; the rest is dropped and counted.
constexpr std::size_t MaxBuffered = Link::ReceiveBufferSize;
constexpr int ReadWaitMs = 1;
constexpr int MaxDiscardReads = 64;   // a server that never stops talking is not waited out
// A claim's name stays well inside what a file name or a semaphore name may
// be (255 and 260): an IPv6 address with its zone fits whole.
constexpr std::size_t MaxClaimName = 96;

OpenResult failure(const std::string& device, LinkError error, std::string systemText = {}) {
    OpenResult result;
    result.failure.error = error;
    result.failure.device = device;
    result.failure.systemText = std::move(systemText);
    return result;
}

// Whole milliseconds, rounded up, so that a round trip under 1 ms still counts.
int ceilMs(std::chrono::steady_clock::duration duration) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    return static_cast<int>((us + 999) / 1000);
}

// The claims on every address a server's name gave, held and given up
// together.
class ClaimSet final : public NetworkClaim {
public:
    std::vector<std::unique_ptr<NetworkClaim>> claims;
};

// Claims the server port at each of its addresses, so that two names of one
// server (an address and a name for it, two names) are one claim. All or
// nothing: the first address held elsewhere refuses the lot.
NetworkClaimResult claimServer(const std::vector<std::string>& addresses, unsigned port) {
    auto set = std::make_unique<ClaimSet>();
    std::vector<std::string> claimed;
    for (const std::string& address : addresses) {
        // A second claim on the same address would be refused by the first.
        if (std::find(claimed.begin(), claimed.end(), address) != claimed.end()) continue;
        NetworkClaimResult one = claimNetworkPort(address, port);
        if (!one.claim) return one;   // what was claimed so far goes with `set`
        set->claims.push_back(std::move(one.claim));
        claimed.push_back(address);
    }
    NetworkClaimResult result;
    result.claim = std::move(set);
    return result;
}

// FNV-1a, 64 bits: a name's fingerprint when it is too long to stand whole.
uint64_t fingerprint(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string networkClaimName(const std::string& host, unsigned port) {
    std::string name = "qx530-net-" + host + "-" + std::to_string(port);
    if (name.size() > MaxClaimName) {
        char tail[24];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(fingerprint(name)));
        name.resize(MaxClaimName - std::strlen(tail));
        name += tail;
    }
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
    return name;
}

NetworkPort::NetworkPort(NetworkUrl url, std::unique_ptr<TcpStream> stream, std::unique_ptr<NetworkClaim> claim)
    : url_(std::move(url)), stream_(std::move(stream)), claim_(std::move(claim)) {}

// The connection closes before the claim is given up.
NetworkPort::~NetworkPort() {
    stream_.reset();
    noteOwnClose(address_, url_.port);
}

OpenResult NetworkPort::open(const NetworkUrl& url, const std::string& lineSetting, const OpenWait& wait,
                             const NetworkSeams& seams) {
    const std::string device = url.text();
    // The claim is on the server as reached, not on its name as written: the
    // name is looked up first, and nothing is connected before the claim holds.
    const ResolvedHost host = resolveHost(url.host, seams.connectTimeoutMs, wait, seams.lookUp);
    if (host.error != LinkError::None) return failure(device, host.error, host.systemText);
    NetworkClaimResult claim = claimServer(host.addresses, url.port);
    if (!claim.claim) {
        OpenResult refused = failure(device, claim.inUse ? LinkError::PortInUse : LinkError::SystemError,
                                     claim.systemText);
        if (claim.inUse) refused.failure.holders = {PortHolder::anotherCopy()};
        return refused;
    }

    TcpConnection connection;
    connection.error = LinkError::HostNotFound;
    // Every address of the name in turn; the last one's reason stands.
    std::string connectedTo;
    for (const std::string& address : host.addresses) {
        connection = connectAllowingOwnClose(seams.connect, address, url.port, seams.connectTimeoutMs, wait);
        connectedTo = address;
        if (connection.error == LinkError::None || connection.error == LinkError::Stopped) break;
    }
    if (connection.error != LinkError::None || !connection.stream)
        return failure(device, connection.error, connection.systemText);

    std::unique_ptr<NetworkPort> port(new NetworkPort(url, std::move(connection.stream), std::move(claim.claim)));
    port->address_ = connectedTo;
    port->negotiationTimeoutMs_ = seams.negotiationTimeoutMs;
    port->roundTripMs_ = connection.connectMs;
    if (url.scheme == NetworkScheme::Rfc2217) {
        port->telnet_ = std::make_unique<telnet::Client>(true);
        port->telnet_->start();
        const auto offered = std::chrono::steady_clock::now();
        if (!port->flushOutgoing()) return failure(device, LinkError::ConnectionClosed);
        if (!port->negotiate(wait, seams.negotiationTimeoutMs, [&port] { return port->optionsAnswered(); }))
            return failure(device, LinkError::Stopped);
        if (port->closed_) return failure(device, LinkError::ConnectionClosed);
        if (!port->optionsAnswered())
            return failure(device, LinkError::NetworkTimeout,
                           "the server did not answer the Telnet options within " +
                               std::to_string(seams.negotiationTimeoutMs) + " ms" + port->alsoNote());
        port->roundTripMs_ = std::max(port->roundTripMs_, ceilMs(std::chrono::steady_clock::now() - offered));

        const LinkFailure set = port->setLine(lineSetting, wait, false);
        if (set.failed()) {
            OpenResult refused = failure(device, set.error, set.systemText);
            if (set.error == LinkError::LineSettingRefused) refused.refusedConnection = std::move(port);
            return refused;
        }
    }
    OpenResult result;
    result.failure.device = device;
    result.device = std::move(port);
    return result;
}

bool NetworkPort::optionsAnswered() const {
    return closed_ || telnet_->comPort() != telnet::Client::ComPort::Offered;
}

bool NetworkPort::negotiate(const OpenWait& wait, int timeoutMs, const std::function<bool()>& done) {
    return waitInSlices(timeoutMs, wait, [this, &done](int sliceMs) {
        if (done()) return true;
        pump(sliceMs);
        return done();
    });
}

LinkFailure NetworkPort::setLine(const std::string& lineSetting, const OpenWait& wait, bool purge) {
    LinkFailure result;
    result.device = url_.text();
    const auto fail = [&result](LinkError error, std::string why = {}) {
        result.error = error;
        result.systemText = std::move(why);
        return result;
    };
    // A text that is no line setting leaves the line as it is, as on a local port.
    const auto setting = parseLineSettings(lineSetting);
    if (purge) telnet_->requestPurge();
    if (setting) telnet_->requestLineSetting(*setting);
    if (!purge && !setting) return result;
    if (!flushOutgoing()) return fail(LinkError::ConnectionClosed);
    // The server answers in order: the purge before the setting, so a server
    // that leaves the purge unanswered is not waited for once the setting is.
    const bool notStopped = negotiate(wait, negotiationTimeoutMs_, [this, &setting] {
        if (closed_) return true;
        return setting ? telnet_->setting() != telnet::Client::Setting::Waiting : telnet_->purgeAnswered();
    });
    if (!notStopped) return fail(LinkError::Stopped);
    if (closed_) return fail(LinkError::ConnectionClosed);
    if (!setting) return result;
    switch (telnet_->setting()) {
    case telnet::Client::Setting::Confirmed: return result;
    case telnet::Client::Setting::Refused: return fail(LinkError::LineSettingRefused, telnet_->refusal());
    default:
        return fail(LinkError::LineSettingRefused, "the server did not confirm " + lineSetting + " within " +
                                                       std::to_string(negotiationTimeoutMs_) + " ms" + alsoNote());
    }
}

LinkFailure NetworkPort::reopen(const std::string& lineSetting, const OpenWait& wait) {
    LinkFailure result;
    result.device = url_.text();
    if (!closed_ && telnet_) result = setLine(lineSetting, wait, true);
    // Whatever came before the server's answers was sent before the purge: it
    // answers nothing asked from now on. Reading it also shows a connection
    // the server closed while it was kept.
    static_cast<void>(discardPending());
    wroteOnce_ = false;
    if (closed_) result.error = LinkError::ConnectionClosed;
    return result;
}

bool NetworkPort::flushOutgoing() {
    if (!telnet_ || !telnet_->hasOutgoing()) return !closed_;
    const std::vector<uint8_t> bytes = telnet_->takeOutgoing();
    if (!stream_->sendAll(bytes.data(), bytes.size())) closed_ = true;
    return !closed_;
}

bool NetworkPort::pump(int waitMs) {
    if (closed_) return false;
    if (rxNext_ == rx_.size()) {
        rx_.clear();
        rxNext_ = 0;
    }
    uint8_t chunk[ReceiveChunk];
    const int n = stream_->receive(chunk, sizeof chunk, waitMs);
    if (n < 0) {
        closed_ = true;
        return false;
    }
    if (n == 0) return true;
    // Every byte goes through the Telnet state machine, so that the
    // negotiation is answered however much data comes with it; only the data
    // is bounded.
    const std::size_t before = rx_.size();
    if (telnet_) telnet_->receive(chunk, static_cast<std::size_t>(n), rx_);
    else rx_.insert(rx_.end(), chunk, chunk + n);
    const std::size_t room = MaxBuffered - std::min(MaxBuffered, before - rxNext_);
    if (rx_.size() - before > room) {
        overflowDropped_ += rx_.size() - before - room;
        rx_.resize(before + room);
    }
    mostBuffered_ = std::max(mostBuffered_, rx_.size() - rxNext_);
    return telnet_ ? flushOutgoing() : true;
}

std::string NetworkPort::overflowNote() const {
    if (overflowDropped_ == 0) return {};
    return std::to_string(overflowDropped_) + " byte(s) of data that nothing read dropped beyond the " +
           std::to_string(MaxBuffered) + "-byte receive buffer";
}

int NetworkPort::discardPending() {
    std::size_t dropped = rx_.size() - rxNext_ + overflowDropped_;
    overflowDropped_ = 0;
    rxNext_ = rx_.size();
    for (int round = 0; round < MaxDiscardReads && pump(0) && rxNext_ < rx_.size(); ++round) {
        dropped += rx_.size() - rxNext_;
        rxNext_ = rx_.size();
    }
    rx_.clear();
    rxNext_ = 0;
    return static_cast<int>(dropped);
}

bool NetworkPort::write(const uint8_t* data, std::size_t count) {
    if (closed_) return false;
    // What a server says before the first request (a greeting, a line noise
    // burst at connect) answers nothing of ours, whoever writes.
    if (!wroteOnce_) {
        static_cast<void>(discardPending());   // how much was dropped is nobody's business here
        wroteOnce_ = true;
    }
    if (telnet_) {
        telnet_->sendData(data, count);
        return flushOutgoing();
    }
    if (!stream_->sendAll(data, count)) closed_ = true;
    return !closed_;
}

int NetworkPort::readByte(uint8_t& byte) { return readByteWithin(byte, ReadWaitMs); }

// One wait on the socket for as long as the link may wait, not a wake-up
// every millisecond: a hundred places waiting for their replies would keep a
// core busy doing nothing. The wait ends as soon as anything arrives; Telnet
// negotiation alone ends it with no byte, and the link asks again. A closed
// connection has nothing more to give: its wait is slept rather than asked
// again and again until the reply time is up.
int NetworkPort::readByteWithin(uint8_t& byte, int waitMs) {
    waitMs = std::max(waitMs, ReadWaitMs);
    if (rxNext_ == rx_.size() && !pump(waitMs)) {
        if (closed_) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return 0;
    }
    if (rxNext_ == rx_.size()) return 0;
    byte = rx_[rxNext_++];
    return 1;
}

std::string NetworkPort::traceNote() const {
    const std::string allowance = "round trip " + std::to_string(roundTripMs_) + " ms: replies awaited " +
                                  std::to_string(Link::ReplyTimeoutMs) + " + " + std::to_string(roundTripMs_) +
                                  " ms";
    return (telnet_ ? "RFC 2217, line setting confirmed by the server, " + allowance
                    : "raw TCP, line setting is the server's, " + allowance) +
           alsoNote();
}

std::string NetworkPort::alsoNote() const {
    const std::string note = overflowNote();
    return note.empty() ? note : "; " + note;
}

std::string NetworkPort::fixedLineSetting() const {
    if (telnet_) return {};
    return "raw TCP: the line setting belongs to the device server and cannot be changed from here";
}

LinkFailure probeNetworkPort(const NetworkUrl& url, int timeoutMs, const HostLookUp& lookUp) {
    LinkFailure failure;
    failure.device = url.text();
    const ResolvedHost host = resolveHost(url.host, timeoutMs, {}, lookUp);
    failure.error = host.error;
    failure.systemText = host.systemText;
    if (failure.failed()) return failure;
    const NetworkClaimResult claim = claimServer(host.addresses, url.port);   // held while the probe connects
    if (claim.inUse) {
        failure.error = LinkError::PortInUse;
        failure.holders = {PortHolder::anotherCopy()};
        return failure;
    }
    for (std::size_t i = 0; !failure.failed() && i < host.addresses.size(); ++i) {
        // A connect closed at once: nothing is sent to the line.
        const TcpConnection connection = connectTcp(host.addresses[i], url.port, timeoutMs, {});
        if (connection.error == LinkError::None) break;
        failure.error = connection.error;
        failure.systemText = connection.systemText;
        if (i + 1 < host.addresses.size()) {
            failure.error = LinkError::None;
            failure.systemText.clear();
        }
    }
    return failure;
}
