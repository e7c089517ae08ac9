#include "link/link.h"

#include <algorithm>
#include <cstring>

#include "link/frame.h"

namespace {

// The smallest reply has four payload bytes between ETX (position 1) and EOT.
constexpr int MinEtxToEot = 4;
constexpr int ControlBytePauseMs = 3;
constexpr int BlockPauseMs = 10;

}  // namespace

Link::Link(LinkClock& clock) : clock_(&clock), rxBuf_(ReceiveBufferSize, 0) {}

Link::~Link() {
    holds_ = 0;
    close();
    dropKept();
}

LinkFailure Link::open(int comNo, const std::string& lineSetting) {
    // One port at a time per link: the earlier one is closed (its line given
    // back) before the next device is opened.
    close();
    if (kept_ && keptComNo_ == comNo) {
        if (auto reopened = reopenKept(comNo, lineSetting)) return *reopened;
    }
    dropKept();
    const OpenWait wait{processMessages_, stopCheck_};
    OpenResult result;
    if (opener_) result = opener_(comNo, lineSetting, wait);
    else result.failure.error = LinkError::NoSuchPort;
    // A connection whose server refused this setting serves the operation's next one.
    if (holds_ > 0 && result.refusedConnection && result.refusedConnection->keepsConnection()) {
        kept_ = std::move(result.refusedConnection);
        keptComNo_ = comNo;
        keptPath_ = result.failure.device;
    }
    return finishOpen(comNo, lineSetting, std::move(result), {});
}

std::optional<LinkFailure> Link::reopenKept(int comNo, const std::string& lineSetting) {
    std::unique_ptr<ByteDevice> device = std::move(kept_);
    OpenResult result;
    result.failure = device->reopen(lineSetting, OpenWait{processMessages_, stopCheck_});
    result.failure.device = keptPath_;
    // The server closed it meanwhile: a new connection is made as at any open.
    if (result.failure.error == LinkError::ConnectionClosed) return std::nullopt;
    if (result.failure.failed()) kept_ = std::move(device);   // refused here, perhaps taken at the next setting
    else result.device = std::move(device);
    return finishOpen(comNo, lineSetting, std::move(result), "same connection, buffers purged");
}

LinkFailure Link::finishOpen(int comNo, const std::string& lineSetting, OpenResult result, const std::string& note) {
    result.failure.comNo = comNo;
    if (result.device && !result.failure.failed()) {
        device_ = std::move(result.device);
        comNo_ = comNo;
        devicePath_ = result.failure.device;
        lineSetting_ = lineSetting;
        lastFailure_ = {};
    } else {
        if (!result.failure.failed()) result.failure.error = LinkError::SystemError;
        lastFailure_ = result.failure;
    }
    TraceEvent event;
    event.kind = TraceEvent::Kind::Open;
    event.comNo = comNo;
    event.lineSetting = lineSetting;
    event.outcome = result.failure.error;
    if (result.failure.failed()) event.failure = result.failure;
    else event.text = result.failure.device;
    if (device_) {
        std::string notes = note;
        if (!device_->traceNote().empty()) notes += (notes.empty() ? "" : "; ") + device_->traceNote();
        if (!notes.empty()) event.text += " (" + notes + ")";
    }
    notifyTrace(std::move(event));
    return result.failure;
}

void Link::close() {
    if (!device_) return;
    if (holds_ > 0 && device_->keepsConnection()) {
        kept_ = std::move(device_);
        keptComNo_ = comNo_;
        keptPath_ = devicePath_;
    }
    device_.reset();
    TraceEvent event;
    event.kind = TraceEvent::Kind::Close;
    event.comNo = comNo_;
    event.lineSetting = lineSetting_;
    if (kept_) event.text = "connection kept for the operation";
    notifyTrace(std::move(event));
    comNo_ = 0;
    devicePath_.clear();
    lineSetting_.clear();
}

void Link::releaseConnection() {
    if (holds_ > 0 && --holds_ == 0) dropKept();
}

void Link::dropKept() {
    if (!kept_) return;
    kept_.reset();
    TraceEvent event;
    event.kind = TraceEvent::Kind::Note;
    event.comNo = keptComNo_;
    event.text = "connection to " + keptPath_ + " closed";
    notifyTrace(std::move(event));
    keptComNo_ = 0;
    keptPath_.clear();
}

void Link::noteLineSettingFixed() {
    (void)fail(LinkError::LineSettingRefused);
    lastFailure_.device = devicePath_;
    lastFailure_.lineSettingIsServers = true;
}

void Link::pause(int milliseconds) { clock_->sleepMs(milliseconds); }

int Link::busyWait(int milliseconds) {
    const uint32_t wanted = milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0;
    const uint32_t start = clock_->nowMs();
    uint32_t elapsed = 0;
    do {
        elapsed = clock_->nowMs() - start;   // unsigned: correct across the 2^32 wrap
    } while (elapsed < wanted);
    return static_cast<int>(elapsed);
}

void Link::traceNote(const std::string& text) {
    TraceEvent event;
    event.kind = TraceEvent::Kind::Note;
    event.comNo = comNo_;
    event.lineSetting = lineSetting_;
    event.text = text;
    notifyTrace(std::move(event));
}

void Link::notifyTrace(TraceEvent event) {
    if (!trace_) return;
    event.ms = clock_->nowMs();
    trace_(event);
}

void Link::writeByte(int value) {
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    if (device_ && !device_->write(&byte, 1)) writeFailed_ = true;
    pause(ControlBytePauseMs);
}

void Link::writeBlock(const uint8_t* data, int count) {
    if (device_ && data && count > 0 && !device_->write(data, static_cast<std::size_t>(count)))
        writeFailed_ = true;
    pause(BlockPauseMs);
}

Exchange Link::fail(LinkError error) {
    lastFailure_ = {};
    lastFailure_.error = error;
    lastFailure_.comNo = comNo_;
    Exchange result;
    result.error = error;
    return result;
}

int Link::readOneByte(uint8_t& byte, int waitMs, bool flowing) {
    // Without a port there is nothing to read, but the wait still takes its
    // time so that the loop keeps its pace.
    if (!device_) {
        pause(1);
        return 0;
    }
    // While bytes are flowing every read waits about 1 ms, so that a line
    // that falls quiet yields an empty read at once and the time is looked
    // at: a line trickling a byte now and then cannot hold the exchange open.
    // A window's link always comes back every millisecond to keep the window
    // alive; one without waits after an empty read for as long as the reply
    // may still take.
    if (flowing || processMessages_) return device_->readByte(byte);
    return device_->readByteWithin(byte, waitMs);
}

Exchange Link::send(const std::string& payload, bool awaitReply) {
    std::fill(rxBuf_.begin(), rxBuf_.end(), uint8_t{0});
    rxPos_ = 0;
    writeFailed_ = false;
    // A longer payload cannot be framed as the controller expects; refuse it
    // whole rather than send a cut-down command.
    if (payload.size() > MaxPayloadLength) return fail(LinkError::PayloadTooLong);
    if (device_) {
        if (const int stale = device_->discardPending(); stale > 0)
            traceNote(std::to_string(stale) + " byte(s) received before this request dropped: they answer nothing sent now");
    }

    const std::string digits = requestCrcDigits(payload);
    writeByte(SOH);
    writeBlock(reinterpret_cast<const uint8_t*>(payload.data()), static_cast<int>(payload.size()));
    writeByte(STX);
    for (char digit : digits) writeByte(digit);
    writeByte(CR);

    if (trace_) {
        TraceEvent event;
        event.kind = TraceEvent::Kind::Sent;
        event.comNo = comNo_;
        event.lineSetting = lineSetting_;
        event.bytes = buildRequestFrame(payload);
        event.outcome = !device_ ? LinkError::NotOpen : writeFailed_ ? LinkError::WriteFailed : LinkError::None;
        notifyTrace(std::move(event));
    }

    Exchange result;
    if (!awaitReply) {
        busyWait(BlockPauseMs);
        if (!device_) result = fail(LinkError::NotOpen);
        else if (writeFailed_) result = fail(LinkError::WriteFailed);
        else lastFailure_ = {};
    } else {
        result = receiveReply();
    }
    if (trace_ && awaitReply) {
        TraceEvent event;
        event.kind = TraceEvent::Kind::Received;
        event.comNo = comNo_;
        event.lineSetting = lineSetting_;
        event.bytes.assign(rxBuf_.begin(), rxBuf_.begin() + std::clamp(rxPos_, 0, ReceiveBufferSize));
        event.outcome = result.error;
        notifyTrace(std::move(event));
    }
    return result;
}

Exchange Link::receiveReply() {
    const uint32_t start = clock_->nowMs();
    // The controller's turnaround counts from when the request has left the
    // port; over a network the connection's round trip is added.
    const int allowance =
        device_ ? std::max(device_->transmitRemainingMs(), 0) + std::max(device_->replyAllowanceMs(), 0) : 0;
    const uint32_t limit = static_cast<uint32_t>(ReplyTimeoutMs + allowance);
    // Positions (1-based) of the last ETX and the last EOT stored.
    int etxMark = 0;
    int eotMark = 0;
    uint32_t elapsed = 0;
    bool flowing = false;   // the last read brought a byte
    do {
        uint8_t byte = 0;
        // What is left of the reply time as counted at the last empty read.
        flowing = readOneByte(byte, static_cast<int>(limit) + 1 - static_cast<int>(elapsed), flowing) == 1;
        if (flowing) {
            if (byte == ETX) {
                // A line that never falls quiet gives no empty read to look
                // at the time: past the limit, a frame may still end, but no
                // new one starts over the old, or a stream of ETX would hold
                // the exchange for as long as it lasts.
                if (rxPos_ > 0 && clock_->nowMs() - start > limit) break;
                rxPos_ = 0;   // a new frame starts; the EOT mark stays
            }
            rxBuf_[static_cast<std::size_t>(rxPos_++)] = byte;
            if (rxPos_ >= ReceiveBufferSize) {
                rxPos_ = 0;
                return fail(LinkError::Overflow);
            }
            if (byte == ETX) etxMark = rxPos_;
            if (byte == EOT) eotMark = rxPos_;
            if (byte == CR) {
                if (etxMark == 0 || eotMark == 0 || eotMark <= etxMark + MinEtxToEot)
                    return fail(LinkError::WrongStructure);
                // The frame ends the buffer's text: bytes left behind a restart
                // at ETX are cut off, and a NUL inside ends it early, as a C
                // string would.
                rxBuf_[static_cast<std::size_t>(rxPos_)] = 0;
                lastReply_ = reinterpret_cast<const char*>(rxBuf_.data());
                if (!replyCrcMatches(rxBuf_.data(), static_cast<std::size_t>(rxPos_)))
                    return fail(LinkError::BadCrc);
                lastFailure_ = {};
                Exchange ok;
                ok.frame = lastReply_;
                ok.length = rxPos_;
                return ok;
            }
        } else {
            if (processMessages_) processMessages_();
            elapsed = clock_->nowMs() - start;
        }
    } while (elapsed <= limit);
    if (!device_) return fail(LinkError::NotOpen);
    if (device_->hasGone()) return fail(device_->goneReason());
    if (writeFailed_) return fail(LinkError::WriteFailed);
    return fail(LinkError::NoReply);
}
