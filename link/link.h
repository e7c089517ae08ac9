#pragma once
// One serial link to one controller: the open device, its receive buffer and
// last reply, the clock it paces itself by, the hook that lets a window
// process its messages while a reply is awaited, and a trace hook. Links do
// not share state; two can be open at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/byte_device.h"
#include "link/link_clock.h"
#include "link/link_error.h"
#include "link/open_wait.h"

// A device or why there is none.
struct OpenResult {
    std::unique_ptr<ByteDevice> device;
    LinkFailure failure;
    // A network connection whose server refused the line setting: still good
    // for another setting, for a link that keeps its connection through an
    // operation; closed with the result otherwise.
    std::unique_ptr<ByteDevice> refusedConnection;
};

// Opens the device behind a COM number with a line-settings text, waiting as
// the link's `wait` says (its messages, its stop check). The link never opens
// a device by itself: it is given its opener (the ports' resolver, a device
// by name, or in tests a scripted device).
using DeviceOpener = std::function<OpenResult(int comNo, const std::string& lineSetting, const OpenWait& wait)>;

// How one request ended: the reply frame (ETX .. CR) or why there is none.
struct Exchange {
    LinkError error = LinkError::None;
    std::string frame;      // the reply frame; empty unless error is None
    int length = 0;         // bytes of the reply frame
    bool ok() const { return error == LinkError::None; }
};

// What the trace sees: a port opened or not, a request written, a reply (or
// its absence) at the end of an exchange, a note from a sequence.
struct TraceEvent {
    enum class Kind { Open, Close, Sent, Received, Note };
    Kind kind = Kind::Note;
    uint32_t ms = 0;                 // the link clock
    int comNo = 0;
    std::string lineSetting;
    std::vector<uint8_t> bytes;      // Sent: the request; Received: what arrived
    LinkError outcome = LinkError::None;
    LinkFailure failure;             // Open: why it failed
    std::string text;                // Open: the device opened; Close: why a connection stays; Note: the note
};
using TraceHook = std::function<void(const TraceEvent&)>;

class Link {
public:
    static constexpr int ReceiveBufferSize = 1024;
    static constexpr int ReplyTimeoutMs = 200;
    static constexpr std::size_t MaxPayloadLength = 255;

    explicit Link(LinkClock& clock = systemLinkClock());
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Closes any open port first (its line given back), then opens COM n.
    // While a connection is held (below), an open of the COM number whose
    // network connection was kept at its close reopens that connection
    // (ByteDevice::reopen) instead of making a new one.
    LinkFailure open(int comNo, const std::string& lineSetting);
    void close();

    // An operation's hold on its network connection: from the first hold to
    // the matching last release, a close keeps a network connection open and
    // the next open of the same COM number takes it up again at its line
    // setting; the last release (or an open of another port) closes it. Holds
    // nest, so that an operation made of others holds once for all. Local
    // ports are opened and closed as asked either way.
    void holdConnection() { ++holds_; }
    void releaseConnection();
    bool keepsConnection() const { return kept_ != nullptr; }
    bool isOpen() const { return device_ != nullptr; }
    int comNo() const { return comNo_; }
    const std::string& lineSetting() const { return lineSetting_; }

    // Sends the payload in a request frame (each control byte then a 3 ms
    // pause, the payload then 10 ms). With awaitReply: waits up to 200 ms (and
    // a network port's round trip) for
    // a reply frame whose CRC, taken up to its first EOT, matches; with a
    // processMessages hook in steps of about 1 ms with the hook between them,
    // without one in waits that end at a byte or at the time-out. Once a byte
    // has come every read waits about 1 ms, and the time is looked at after
    // each read that brought nothing: the exchange ends at the first empty
    // read past the limit, and a reply still streaming in is read to its end.
    // Without awaitReply: pauses 10 ms and succeeds unless the write failed.
    Exchange send(const std::string& payload, bool awaitReply = true);

    // The last frame that passed the structure test (kept across failures of
    // later exchanges, as the fields the window shows come from it).
    const std::string& lastReply() const { return lastReply_; }
    // Bytes of the current reply; the frame's length after success.
    int rxPos() const { return rxPos_; }
    const uint8_t* receiveBuffer() const { return rxBuf_.data(); }
    // The reason of the last failed open or exchange; error None after success.
    const LinkFailure& lastFailure() const { return lastFailure_; }
    // Records a failure found above the frame level (a valid frame of the
    // wrong length, a stop), so that lastFailure() tells it.
    void noteFailure(LinkError error) { (void)fail(error); }
    // Why the open port's line setting cannot be chosen from here (a raw
    // network port); empty when it can, or when no port is open.
    std::string fixedLineSetting() const { return device_ ? device_->fixedLineSetting() : std::string(); }
    // Records that a change of line setting was refused before anything was
    // sent: the line setting is the device server's.
    void noteLineSettingFixed();

    // A blocking pause on the link's clock; nothing else runs meanwhile.
    void pause(int milliseconds);
    // Spins on the clock until the time has passed; returns the time waited.
    int busyWait(int milliseconds);
    LinkClock& clock() { return *clock_; }

    void setProcessMessages(std::function<void()> hook) { processMessages_ = std::move(hook); }
    // Asked while an open waits on the network: true gives it up (a stop).
    void setStopCheck(std::function<bool()> check) { stopCheck_ = std::move(check); }
    const std::function<bool()>& stopCheck() const { return stopCheck_; }
    void setTraceHook(TraceHook hook) { trace_ = std::move(hook); }
    // A sequence's own line in the trace ("scan stopped").
    void traceNote(const std::string& text);
    // What open() opens with; until one is given, no COM number has a port.
    void setOpener(DeviceOpener opener) { opener_ = std::move(opener); }

    // The primitives send() is made of, for the callers that write raw bytes.
    void writeByte(int value);                         // low 8 bits, then 3 ms
    void writeBlock(const uint8_t* data, int count);   // one write, then 10 ms

private:
    Exchange fail(LinkError error);
    // The bookkeeping and the trace of an open, made or taken up again.
    LinkFailure finishOpen(int comNo, const std::string& lineSetting, OpenResult result, const std::string& note);
    // Takes the kept connection up again at lineSetting; nothing when the
    // server has closed it meanwhile.
    std::optional<LinkFailure> reopenKept(int comNo, const std::string& lineSetting);
    void dropKept();
    Exchange receiveReply();
    int readOneByte(uint8_t& byte, int waitMs, bool flowing);
    void notifyTrace(TraceEvent event);

    LinkClock* clock_;
    std::unique_ptr<ByteDevice> device_;
    DeviceOpener opener_;
    std::function<void()> processMessages_;
    std::function<bool()> stopCheck_;
    TraceHook trace_;
    int comNo_ = 0;
    std::string devicePath_;   // what the open port's device is called: its path or URL
    std::string lineSetting_;
    std::vector<uint8_t> rxBuf_;
    int rxPos_ = 0;
    std::string lastReply_;
    LinkFailure lastFailure_;
    bool writeFailed_ = false;
    int holds_ = 0;
    std::unique_ptr<ByteDevice> kept_;   // closed as asked, connection held
    int keptComNo_ = 0;
    std::string keptPath_;
};

// Holds the link's network connection for one operation (Link::holdConnection).
class ConnectionHold {
public:
    explicit ConnectionHold(Link& link) : link_(link) { link_.holdConnection(); }
    ~ConnectionHold() { end(); }
    ConnectionHold(const ConnectionHold&) = delete;
    ConnectionHold& operator=(const ConnectionHold&) = delete;
    // Ends the hold before the scope does.
    void end() {
        if (held_) link_.releaseConnection();
        held_ = false;
    }

private:
    Link& link_;
    bool held_ = true;
};

// Keeps a port open for one scope and closes it on every path out.
class PortSession {
public:
    explicit PortSession(Link& link) : link_(link) {}
    ~PortSession() { release(); }
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;
    LinkFailure open(int comNo, const std::string& lineSetting) {
        LinkFailure failure = link_.open(comNo, lineSetting);
        open_ = !failure.failed();
        return failure;
    }
    void release() {
        if (open_) { open_ = false; link_.close(); }
    }
    bool isOpen() const { return open_; }
private:
    Link& link_;
    bool open_ = false;
};
