#pragma once
// qx530ctl --device PATH: the link opens that serial device, whatever COM
// number it is asked for, with the same reasons as a COM port.
#include <string>

#include "link/link.h"

OpenResult openSerialDevice(const std::string& devicePath, const std::string& lineSetting);
