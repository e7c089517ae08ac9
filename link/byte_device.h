#pragma once
// The narrow seam between the exchange logic and a real port: a device that
// writes blocks synchronously and reads one byte with a short time-out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link_error.h"
#include "link/open_wait.h"

class ByteDevice {
public:
    virtual ~ByteDevice() = default;

    // Writes all bytes before returning. The result is informational only;
    // the exchange notices a failed write through its reply time-out.
    virtual bool write(const uint8_t* data, std::size_t count) = 0;

    // Waits at most about 1 ms for one byte. Returns 1 and stores the byte
    // when one arrived, 0 otherwise (also when the device has gone away).
    virtual int readByte(uint8_t& byte) = 0;

    // Waits at most waitMs for one byte, as readByte otherwise. For a link
    // that keeps no window alive while it waits, after a read that brought
    // nothing: one wait for the rest of the reply time instead of a wake-up
    // every millisecond. A device that cannot wait longer keeps readByte's
    // short wait, and its caller loops as before.
    virtual int readByteWithin(uint8_t& byte, int waitMs) {
        static_cast<void>(waitMs);
        return readByte(byte);
    }

    // Drops what has arrived and not been read yet, so that a request reads
    // only what answers it: a reply that came after its time was up, or line
    // noise, would otherwise be taken as the answer to the next request.
    // Returns how many bytes it dropped; a device that cannot tell drops
    // nothing.
    virtual int discardPending() { return 0; }

    // True once the device is known to have gone away (an unplugged adapter),
    // so that a silent exchange can say why.
    virtual bool hasGone() const { return false; }
    // What going away is called on this device: an unplugged port, a
    // connection the server closed.
    virtual LinkError goneReason() const { return LinkError::PortGone; }

    // Milliseconds until the bytes written so far have left the port (the
    // system's write returns while a UART is still sending them); 0 when
    // they have, or when the device cannot tell.
    virtual int transmitRemainingMs() const { return 0; }

    // Time a reply needs beyond the controller's turnaround to come back over
    // this device: a network connection's round trip; 0 for a local port.
    virtual int replyAllowanceMs() const { return 0; }
    // A note for the trace on how this device carries the line; empty for a
    // local port.
    virtual std::string traceNote() const { return {}; }
    // True for a network connection, which an operation keeps from its first
    // open to its last close (a device server may take one connection at a
    // time, and a new one costs a negotiation); a local port is opened and
    // closed each time.
    virtual bool keepsConnection() const { return false; }
    // For a device that keepsConnection(): what a close and an open at
    // lineSetting would do, over the same connection. What is buffered here
    // and on the server is dropped, so that a late reply is never taken for
    // the next one, and the line is set anew. Its failure as an open's.
    virtual LinkFailure reopen(const std::string& lineSetting, const OpenWait& wait) {
        static_cast<void>(lineSetting);
        static_cast<void>(wait);
        LinkFailure failure;
        failure.error = LinkError::SystemError;
        return failure;
    }

    // Why the line setting cannot be chosen from here (a raw TCP port: the
    // device server's setting holds); empty when it can.
    virtual std::string fixedLineSetting() const { return {}; }
};
