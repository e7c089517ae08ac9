/*
 * Turns trace events into one text line each: a right-aligned seconds timestamp, the port and its
 * line setting, then a tail that depends on the event's kind and is built from its text, its bytes
 * and its outcome's words. The helpers format independently; formatTraceLine combines them, and
 * visibleText and hexText are also available to other callers.
 */
#include "link/trace_format.h"

#include <cstdio>

#include "link/frame.h"

namespace {

// Names for the frame's control bytes and LF; nullptr tells visibleText to fall back to the byte's
// hex pair in angle brackets.
const char* controlName(uint8_t byte) {
    switch (byte) {
    case SOH: return "<SOH>";
    case STX: return "<STX>";
    case ETX: return "<ETX>";
    case EOT: return "<EOT>";
    case CR: return "<CR>";
    case 0x0A: return "<LF>";
    default: return nullptr;
    }
}

// A comNo of zero or below prints as COM- and an empty setting as -, so the field count never
// changes: comNo 3 at 19200,e,8,1 gives "COM3 19200,e,8,1".
std::string placeText(const TraceEvent& event) {
    std::string text = event.comNo > 0 ? "COM" + std::to_string(event.comNo) : "COM-";
    return text + " " + (event.lineSetting.empty() ? "-" : event.lineSetting);
}

// Both forms side by side: bytes 0x41 0x0D give their hex pairs, a space, then A<CR>.
std::string bytesText(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "(nothing)";
    return hexText(bytes.data(), bytes.size()) + " " + visibleText(bytes.data(), bytes.size());
}

}  // namespace

// Whole seconds and three digits of milliseconds: 90061 gives "90.061". The largest uint32,
// 4294967295, gives an 11-character text, which fits the 24-byte buffer.
std::string traceTimeText(uint32_t ms) {
    char text[24];
    std::snprintf(text, sizeof text, "%u.%03u", static_cast<unsigned>(ms / 1000), static_cast<unsigned>(ms % 1000));
    return text;
}

std::string visibleText(const uint8_t* data, std::size_t count) {
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        // Printable ASCII is kept as it is. Any other byte becomes a name or <hex>, so the result
        // can be longer than count, and the reserve is only a floor.
        if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else if (const char* name = controlName(byte)) {
            text += name;
        } else {
            const auto hex = ByteToHex(byte);
            text += '<';
            text.append(hex.data(), hex.size());
            text += '>';
        }
    }
    return text;
}

std::string visibleText(const std::string& bytes) {
    return visibleText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Pairs are separated by single spaces with none at the end; the reserve allows three characters
// per byte.
std::string hexText(const uint8_t* data, std::size_t count) {
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const auto hex = ByteToHex(data[i]);
        if (i > 0) text += ' ';
        text.append(hex.data(), hex.size());
    }
    return text;
}

const char* traceOutcomeText(LinkError outcome) {
    switch (outcome) {
    case LinkError::None: return "answered";
    case LinkError::NoReply: return "no reply";
    case LinkError::BadCrc: return "bad CRC";
    case LinkError::WrongStructure: return "wrong structure";
    case LinkError::Overflow: return "overflow";
    case LinkError::PortGone: return "port gone";
    case LinkError::WriteFailed: return "write failed";
    case LinkError::NotOpen: return "port not open";
    case LinkError::PayloadTooLong: return "payload too long";
    case LinkError::UnexpectedReply: return "unexpected length";
    case LinkError::Stopped: return "stopped";
    case LinkError::NoSuchPort: return "no such port";
    case LinkError::PermissionDenied: return "permission denied";
    case LinkError::PortInUse: return "in use";
    case LinkError::NotSerialDevice: return "not a serial device";
    case LinkError::LineSettingRefused: return "line setting refused";
    case LinkError::SystemError: return "system error";
    case LinkError::HostNotFound: return "host not found";
    case LinkError::ConnectionRefused: return "connection refused";
    case LinkError::NetworkTimeout: return "network timeout";
    case LinkError::ConnectionClosed: return "connection closed";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer.
    return "unknown";
}

std::string formatTraceLine(const TraceEvent& event) {
    // Right-aligned, so that the columns after the time line up for a day and more.
    std::string time = traceTimeText(event.ms);
    // Eleven is the width of the largest time, "4294967.295"; shorter times are padded on the
    // left, so "3.500" gets six spaces.
    if (time.size() < 11) time.insert(0, 11 - time.size(), ' ');
    std::string line = time + " " + placeText(event) + " ";
    switch (event.kind) {
    case TraceEvent::Kind::Open:
        if (event.outcome == LinkError::None) return line + "open " + event.text;
        return line + "open failed (" + traceOutcomeText(event.outcome) + "): " + event.text;
    case TraceEvent::Kind::Close:
        return line + "close";
    case TraceEvent::Kind::Sent:
        line += "sent " + bytesText(event.bytes);
        // A send names its outcome only when it failed, whereas a reply always names one,
        // "answered" included.
        if (event.outcome != LinkError::None) line += std::string(": ") + traceOutcomeText(event.outcome);
        return line;
    case TraceEvent::Kind::Received:
        return line + "received " + bytesText(event.bytes) + ": " + traceOutcomeText(event.outcome);
    case TraceEvent::Kind::Note:
        return line + "note " + event.text;
    }
    // Reached only for a kind outside the five listed; the line then ends after the place.
    return line;
}
