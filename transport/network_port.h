#pragma once
// A port behind a network device server as the link's byte device: a TCP
// connection, raw (socket://) or Telnet with the COM-PORT-OPTION
// (rfc2217://), claimed on this PC as a local port is, its line setting set
// on the server and confirmed by it before any request is sent.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/byte_device.h"
#include "link/link.h"
#include "transport/network_claim.h"
#include "transport/network_url.h"
#include "transport/port_access.h"
#include "transport/tcp_stream.h"
#include "transport/telnet_client.h"

// What the opening of a network port is made of; tests replace the look-up
// and the connector to prove their failures without any traffic.
struct NetworkSeams {
    HostLookUp lookUp = lookUpHostBlocking;
    TcpConnector connect = connectTcp;
    int connectTimeoutMs = 3000;      // the look-up and the connect, each
    int negotiationTimeoutMs = 2000;  // the server's answers to the options and the line setting
};

class NetworkPort final : public ByteDevice {
public:
    // The port, or why it cannot be opened. A raw port takes any line-setting
    // text: its setting is the server's.
    static OpenResult open(const NetworkUrl& url, const std::string& lineSetting, const OpenWait& wait = {},
                           const NetworkSeams& seams = {});
    ~NetworkPort() override;
    NetworkPort(const NetworkPort&) = delete;
    NetworkPort& operator=(const NetworkPort&) = delete;

    bool write(const uint8_t* data, std::size_t count) override;
    int readByte(uint8_t& byte) override;
    int readByteWithin(uint8_t& byte, int waitMs) override;
    int discardPending() override;
    bool hasGone() const override { return closed_; }
    LinkError goneReason() const override { return LinkError::ConnectionClosed; }
    int replyAllowanceMs() const override { return roundTripMs_; }
    std::string traceNote() const override;
    std::string fixedLineSetting() const override;
    bool keepsConnection() const override { return true; }
    // RFC 2217: PURGE-DATA and the line setting, confirmed by the server as
    // at open; raw TCP: what has arrived is dropped, the line is the server's.
    LinkFailure reopen(const std::string& lineSetting, const OpenWait& wait) override;

    // The longest round trip measured while opening (the connect, the
    // server's answers), in whole milliseconds rounded up.
    int roundTripMs() const { return roundTripMs_; }
    // The most data the port has held unread at once; it keeps at most the
    // link's receive buffer and drops (and counts) what comes beyond it.
    std::size_t mostBuffered() const { return mostBuffered_; }
    // How many bytes were dropped beyond the buffer since the last discard,
    // in words; empty when none were.
    std::string overflowNote() const;

private:
    NetworkPort(NetworkUrl url, std::unique_ptr<TcpStream> stream, std::unique_ptr<NetworkClaim> claim);
    // Sets the line on the server and waits for its answers; with purge, the
    // server drops what it holds first. No setting is asked for a text that
    // is no line setting.
    LinkFailure setLine(const std::string& lineSetting, const OpenWait& wait, bool purge);
    // Takes what has arrived within waitMs: data into the receive buffer,
    // the server's negotiation answered. False once the connection is gone.
    bool pump(int waitMs);
    bool flushOutgoing();
    // Waits, processing messages, until `done` or the time-out; false on a stop.
    bool negotiate(const OpenWait& wait, int timeoutMs, const std::function<bool()>& done);
    bool optionsAnswered() const;
    // overflowNote() behind "; ", to close another text; empty when none.
    std::string alsoNote() const;

    NetworkUrl url_;
    std::string address_;   // the numeric address connected to
    int negotiationTimeoutMs_ = 0;
    std::unique_ptr<TcpStream> stream_;
    std::unique_ptr<NetworkClaim> claim_;
    std::unique_ptr<telnet::Client> telnet_;   // none on a raw port
    std::vector<uint8_t> rx_;
    std::size_t rxNext_ = 0;
    std::size_t overflowDropped_ = 0;
    std::size_t mostBuffered_ = 0;
    bool closed_ = false;
    bool wroteOnce_ = false;
    int roundTripMs_ = 0;
};

// Whether a network port answers a connect now, without disturbing a copy
// of this program that holds it (its claim, on the addresses the name gives,
// is asked before any connect): no failure, in use by another copy, or why
// the look-up or the connect failed.
LinkFailure probeNetworkPort(const NetworkUrl& url, int timeoutMs = 1000,
                             const HostLookUp& lookUp = lookUpHostBlocking);

