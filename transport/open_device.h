#pragma once
// The one way into a device: a serial device by its path (/dev/ttyUSB0,
// \\.\COM3) or a network port by its URL (rfc2217://HOST:PORT,
// socket://HOST:PORT), opened at a line setting. What decides which device a
// COM number means lives above, in ports/.
#include <string>

#include "link/link.h"
#include "link/open_wait.h"

// Opens the device; a network port's look-up, connect and negotiation wait
// as `wait` says. A serial device that cannot be opened names who holds it,
// or which group may open it, where the system tells.
OpenResult openDevice(const std::string& pathOrUrl, const std::string& lineSetting, const OpenWait& wait = {});

// A serial device by its path alone (one file per platform).
OpenResult openSerialDevice(const std::string& devicePath, const std::string& lineSetting);
