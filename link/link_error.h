#pragma once
// Why the link could not do what was asked, kept as a value from the port up
// to the person: one error code plus the facts that explain it.
#include <string>
#include <vector>

#include "link/port_holder.h"

enum class LinkError {
    None,
    // Opening a port.
    NoSuchPort,          // no device has this COM number, or the device is not there
    PermissionDenied,    // the user may not open the device (group says which group may)
    PortInUse,           // another program (holder, when known) or another open holds it
    NotSerialDevice,     // the path is not a terminal device
    LineSettingRefused,  // a real serial device, or a network server, refused the speed or parity
    SystemError,         // anything else the system said (systemText)
    // Opening a network port (the device is its URL).
    HostNotFound,        // the server's name is not known
    ConnectionRefused,   // nothing listens at the server's port
    NetworkTimeout,      // no route to the server, or no answer within the time-out
    ConnectionClosed,    // the server closed the connection (also in the middle of an exchange)
    NotOpen,             // an exchange was asked for while no port was open
    // An exchange.
    NoReply,             // nothing that ends a frame arrived within the time-out
    BadCrc,              // a whole frame arrived with a CRC that does not match
    WrongStructure,      // a CR arrived without ETX ... EOT before it
    Overflow,            // the receive buffer filled without a frame ending
    WriteFailed,         // the request could not be written
    PortGone,            // the device went away (unplugged adapter)
    PayloadTooLong,      // the payload does not fit a request frame; nothing was sent
    UnexpectedReply,     // a valid frame of a length that does not fit the request
    Stopped,             // the user stopped the run
};

struct LinkFailure {
    LinkError error = LinkError::None;
    int comNo = 0;             // 0: not tied to a COM number
    std::string device;        // "/dev/ttyUSB0", "\\.\COM3"
    std::string deviceLabel;   // "FT232R, A50285BI": what the system knows of it
    bool onboardDevice = false; // a port of the machine itself, worded beside deviceLabel
    std::string group;         // PermissionDenied: the group that may open it
    bool userInGroup = false;  // PermissionDenied: the user is listed in that group, but not for this login
    std::vector<PortHolder> holders;   // PortInUse: who holds it, where the system tells
    bool modemManagerLikely = false;   // PortInUse: no holder seen, but ModemManager runs and likely holds it
    bool lineSettingIsServers = false; // LineSettingRefused: a raw TCP port, whose line the device server sets
    std::string systemText;    // the system's own words (strerror, FormatMessage, the server's answer)
    std::string emptyMapFolder; // NoSuchPort: the configuration folder whose ports/ is there and empty, the cause

    bool failed() const { return error != LinkError::None; }
};

// The words for a failure, its stable name and whether it is the port's or the
// controller's live above the link, in one table (i18n/failures.h).
