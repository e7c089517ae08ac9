#pragma once
// What qx530ctl's links open: a device by its name (--device), whatever COM
// number it is asked for, with the same reasons as a COM port; and, for the
// commands that work on several ports at once, the COM numbers of a map
// resolved once before their threads start, so that no thread looks at the
// system again or rewrites com-numbers.
#include <string>

#include "link/link.h"
#include "link/port_report.h"

OpenResult openSerialDevice(const std::string& devicePath, const std::string& lineSetting);

// Opens the device by its name: a serial device's path or a network port's URL.
DeviceOpener deviceOpener(const std::string& devicePath);

// Opens the device that COM comNo has in the report, with its details in the
// reason of a failure as a COM port has; no such port when it has none.
DeviceOpener mappedPortOpener(const PortReport& report, int comNo);

// The device COM comNo has in the report; empty when none.
std::string mappedDevice(const PortReport& report, int comNo);
