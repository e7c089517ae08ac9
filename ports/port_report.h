#pragma once
// What the user is told about the COM ports: every COM number with its device,
// what the system knows about that device and whether it can be opened now,
// then the devices that have no COM number. Structured, for the window and the
// command-line tool to print as they like.
#include <optional>
#include <string>
#include <vector>

#include "ports/com_map.h"
#include "transport/port_access.h"

struct PortReportEntry {
    std::optional<int> comNumber;   // nullopt: a device with no COM number
    std::string devicePath;         // empty for a remembered device that is not plugged in
    std::string identity;           // what its number is remembered by (empty by hand for a non-device)
    std::string kernelName;
    std::string byIdName;
    std::string byPathName;
    std::string driver;
    std::string usbVendorId;
    std::string usbProductId;
    std::string usbSerial;
    std::string usbProduct;
    bool onboard = false;
    bool network = false;           // a port behind a network device server: devicePath is its URL
    bool serversLineSetting = false; // a raw TCP port: the device server sets its line
    LinkFailure availability;       // why it cannot be opened now; none: ready
    std::string label;              // "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)"
};

struct PortReport {
    bool manualMap = false;                // the ports/ folder is the map
    bool systemNumbered = false;           // the system numbers the ports (Windows)
    std::vector<PortReportEntry> entries;  // by COM number, then the devices without one
    ComNumbersStatus numbersStatus;        // a problem with com-numbers, if any
    // What cannot be read in network-ports: the file, or each line left out.
    std::vector<ConfigFileProblem> networkPortsProblems;
};

// The whole report; looks at the system afresh. The COM numbers that
// network-ports gives to network ports are theirs, whatever device the map
// would give them; whether such a port answers a connect is tried now, unless
// probeNetwork is false: a command that goes on to open the ports needs only
// the map, and a connect of its own before the operation's would be a second
// connection to a server that may take one at a time.
PortReport portReport(ComPortMap& map, bool probeNetwork = true);

// The entry of one COM number, for the reason beside a failed open; nullopt
// when no device has that number.
std::optional<PortReportEntry> portReportFor(ComPortMap& map, int portNumber);

// The few words of a port's label that are not facts. The link writes them
// in English (the JSON label, the trace); i18n/ words them in the user's
// language. An empty word leaves its fact out (serversLineSetting: the
// driver, "raw TCP", stands instead).
struct PortLabelWords {
    std::string noComNumber = "no COM number: ";
    std::string onboard = "on-board";
    std::string serversLineSetting = "raw TCP, the line setting is the server's";
};

// "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)": the COM number (or "no COM
// number"), the device (or the identity of one not plugged in), then the
// product (or "on-board", or the driver) and the serial number when known.
std::string portLabel(const PortReportEntry& entry, const PortLabelWords& words = {});

// The part in brackets of the label: "FT232R, A50285BI"; empty when nothing is known.
std::string portDetails(const PortReportEntry& entry, const PortLabelWords& words = {});

// Puts what the system knows of the entry's device on a failure as facts
// (deviceLabel, onboardDevice), for its reason to word in any language.
void describeDevice(LinkFailure& failure, const PortReportEntry& entry);
