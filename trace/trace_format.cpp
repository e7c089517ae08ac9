/*
 * Turns link events into the text lines of the traffic trace. formatTraceLine builds each line
 * from three parts: a right-aligned time from traceTimeText, the place (COM number and line
 * setting), and a message chosen by the event's kind. Byte payloads appear twice, once as hexText
 * and once as visibleText.
 */
#include "trace/trace_format.h"

#include <cstdio>

#include "i18n/failures.h"
#include "link/frame.h"

namespace {

// Names for the frame's control bytes and line feed. Any other byte gives null, so visibleText
// falls back to bracketed hex.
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

std::string placeText(const TraceEvent& event) {
    // A comNo of zero or below shows as "COM-" and an empty line setting as "-", so the line never
    // loses a column.
    std::string text = event.comNo > 0 ? "COM" + std::to_string(event.comNo) : "COM-";
    return text + " " + (event.lineSetting.empty() ? "-" : event.lineSetting);
}

std::string bytesText(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return "(nothing)";
    return hexText(bytes.data(), bytes.size()) + " " + visibleText(bytes.data(), bytes.size());
}

}  // namespace

std::string traceTimeText(uint32_t ms) {
    char text[24];
    // 1234567 ms gives "1234.567", and %03u pads 5 ms to ".005". The 24-char buffer holds the
    // largest reading, "4294967.295".
    std::snprintf(text, sizeof text, "%u.%03u", static_cast<unsigned>(ms / 1000), static_cast<unsigned>(ms % 1000));
    return text;
}

std::string visibleText(const uint8_t* data, std::size_t count) {
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        // Only 0x20 through 0x7E stand as themselves.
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

std::string hexText(const uint8_t* data, std::size_t count) {
    std::string text;
    // Two digits plus one separating space per byte; the first byte gets no leading space.
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const auto hex = ByteToHex(data[i]);
        if (i > 0) text += ' ';
        text.append(hex.data(), hex.size());
    }
    return text;
}

std::string formatTraceLine(const TraceEvent& event) {
    // Right-aligned, so that the columns after the time line up for a day and more.
    std::string time = traceTimeText(event.ms);
    // "1234.567" (8 chars) gets 3 leading spaces; a time already 11 or more chars long is left as
    // it is.
    if (time.size() < 11) time.insert(0, 11 - time.size(), ' ');
    std::string line = time + " " + placeText(event) + " ";
    switch (event.kind) {
    case TraceEvent::Kind::Open:
        if (event.outcome == LinkError::None) return line + "open " + event.text;
        return line + "open failed (" + traceWord(event.outcome) + "): " + describeFailure(event.failure);
    case TraceEvent::Kind::Close:
        return line + "close" + (event.text.empty() ? std::string() : " (" + event.text + ")");
    case TraceEvent::Kind::Sent:
        line += "sent " + bytesText(event.bytes);
        if (event.outcome != LinkError::None) line += std::string(": ") + traceWord(event.outcome);
        return line;
    case TraceEvent::Kind::Received:
        // A received line names its outcome unconditionally, whereas a sent line names one only
        // when it is not None.
        return line + "received " + bytesText(event.bytes) + ": " + traceWord(event.outcome);
    case TraceEvent::Kind::Note:
        return line + "note " + event.text;
    }
    // Reached only for a kind outside the listed cases; the line then ends after the place.
    return line;
}
