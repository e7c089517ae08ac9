/*
 * Turns a LinkError, or a whole LinkFailure, into text. linkErrorName gives each code a short
 * fixed name, and isPortProblem says whether the fault lies with opening or keeping the port
 * rather than with an exchange. describeFailure writes one line for a person: the COM number,
 * device and label come first, then the wording from the file-local what(), then the system's own
 * words. Only describeFailure depends on another function here.
 */
#include "link/link_error.h"

// Each enumerator has its own case. The return after the switch is reached only by a value outside
// the listed enumerators, such as one cast from an integer.
const char* linkErrorName(LinkError error) {
    switch (error) {
    case LinkError::None: return "ok";
    case LinkError::NoSuchPort: return "no-such-port";
    case LinkError::PermissionDenied: return "permission-denied";
    case LinkError::PortInUse: return "in-use";
    case LinkError::NotSerialDevice: return "not-serial";
    case LinkError::LineSettingRefused: return "line-setting-refused";
    case LinkError::SystemError: return "system-error";
    case LinkError::HostNotFound: return "host-not-found";
    case LinkError::ConnectionRefused: return "connection-refused";
    case LinkError::NetworkTimeout: return "network-timeout";
    case LinkError::ConnectionClosed: return "connection-closed";
    case LinkError::NotOpen: return "not-open";
    case LinkError::NoReply: return "no-reply";
    case LinkError::BadCrc: return "bad-crc";
    case LinkError::WrongStructure: return "wrong-structure";
    case LinkError::Overflow: return "overflow";
    case LinkError::WriteFailed: return "write-failed";
    case LinkError::PortGone: return "port-gone";
    case LinkError::PayloadTooLong: return "payload-too-long";
    case LinkError::UnexpectedReply: return "unexpected-reply";
    case LinkError::Stopped: return "stopped";
    }
    return "unknown";
}

// WriteFailed and PortGone arise during an exchange but still count as the port's problem. None,
// NotOpen, Stopped and the reply errors (NoReply, BadCrc, WrongStructure, Overflow,
// PayloadTooLong, UnexpectedReply) reach the default and give false.
bool isPortProblem(LinkError error) {
    switch (error) {
    case LinkError::NoSuchPort:
    case LinkError::PermissionDenied:
    case LinkError::PortInUse:
    case LinkError::NotSerialDevice:
    case LinkError::LineSettingRefused:
    case LinkError::SystemError:
    case LinkError::HostNotFound:
    case LinkError::ConnectionRefused:
    case LinkError::NetworkTimeout:
    case LinkError::ConnectionClosed:
    case LinkError::PortGone:
    case LinkError::WriteFailed:
        return true;
    default:
        return false;
    }
}

namespace {

// These are longer words than linkErrorName's names. For PermissionDenied the group is named in
// brackets when the failure carries one.
std::string what(const LinkFailure& f) {
    switch (f.error) {
    case LinkError::None: return "ok";
    case LinkError::NoSuchPort: return "no such port";
    case LinkError::PermissionDenied:
        return f.group.empty() ? "permission denied" : "permission denied (group " + f.group + ")";
    case LinkError::PortInUse: return f.holder.empty() ? "in use by another program" : "in use by " + f.holder;
    case LinkError::NotSerialDevice: return "not a serial device";
    case LinkError::LineSettingRefused: return "line setting refused by the device";
    case LinkError::SystemError: return "system error";
    case LinkError::HostNotFound: return "host not found";
    case LinkError::ConnectionRefused: return "connection refused by the server";
    case LinkError::NetworkTimeout: return "no route to the server, or it did not answer in time";
    case LinkError::ConnectionClosed: return "connection closed by the server";
    case LinkError::NotOpen: return "port not open";
    case LinkError::NoReply: return "no reply in time";
    case LinkError::BadCrc: return "reply with a bad CRC";
    case LinkError::WrongStructure: return "reply with a wrong structure";
    case LinkError::Overflow: return "receive buffer overflow";
    case LinkError::WriteFailed: return "write failed";
    case LinkError::PortGone: return "the port has gone away";
    case LinkError::PayloadTooLong: return "command too long (at most 255 bytes)";
    case LinkError::UnexpectedReply: return "reply of an unexpected length";
    case LinkError::Stopped: return "stopped by the user";
    }
    return "unknown";
}

}  // namespace

// Each part is added only when present. Example: comNo 3, device "/dev/ttyUSB0", label "FT232R"
// and NoSuchPort give "COM3 = /dev/ttyUSB0 (FT232R): no such port". With comNo 0 and no device or
// label the result is just "no such port".
std::string describeFailure(const LinkFailure& f) {
    std::string text;
    if (f.comNo > 0) text = "COM" + std::to_string(f.comNo);
    if (!f.device.empty()) text += (text.empty() ? "" : " = ") + f.device;
    if (!f.deviceLabel.empty()) text += " (" + f.deviceLabel + ")";
    text += (text.empty() ? "" : ": ") + what(f);
    // The system's text goes last, after the wording, so the line reads from the port to the
    // cause.
    if (!f.systemText.empty()) text += " (" + f.systemText + ")";
    return text;
}
