#pragma once
// What a COM number opens, decided here and nowhere else, from the
// configuration folder it is given (never the environment's): the network
// port that network-ports gives the number first, then the serial device the
// COM map gives it (on Windows, the system's own COMn). A failure carries the
// facts its reason needs: the device behind the number, who holds it, or the
// empty ports/ folder that left the number without a device.
#include <optional>
#include <string>

#include "link/link.h"
#include "link/open_wait.h"
#include "ports/port_report.h"
#include "transport/network_url.h"
#include "transport/system_root.h"

class PortResolver {
public:
    // root: the folder /sys, /dev and /proc are read under (tests lay out a
    // machine of their own there).
    explicit PortResolver(std::string configDir, std::string root = systemRoot());

    // Opens COM comNo at the line setting; a network port waits as `wait` says.
    OpenResult open(int comNo, const std::string& lineSetting, const OpenWait& wait = {}) const;

    // The network port that network-ports gives COM comNo; none when the
    // number is not a network port (a serial device's, or nobody's).
    std::optional<NetworkUrl> networkPort(int comNo) const;

    // What a link is given to open: this resolver, asked afresh at each open.
    DeviceOpener opener() const;

    const std::string& configDir() const { return configDir_; }

private:
    // The serial device of the COM number (one file per platform).
    OpenResult openSerialComPort(int comNo, const std::string& lineSetting) const;

    std::string configDir_;
    std::string root_;
};

// A device given by its name (qx530ctl --device): a serial device's path or a
// network port's URL, whatever COM number it is asked for.
DeviceOpener deviceOpener(const std::string& pathOrUrl);

// COM comNo as a report resolved it once, for places worked at once on
// threads: none of them looks at the system again or rewrites com-numbers. A
// failure has the device's details as a COM port's has; no such port when
// the report gives the number no device.
DeviceOpener mappedPortOpener(const PortReport& report, int comNo);

// The device COM comNo has in the report; empty when none.
std::string mappedDevice(const PortReport& report, int comNo);
