/*
 * Opens a COM port through Win32SerialPort::open, and names the device in a failure that left it
 * unnamed.
 */
#include "transport/open_device.h"

#include "transport/win32/serial_port_win32.h"

OpenResult openSerialDevice(const std::string& devicePath, const std::string& lineSetting) {
    OpenResult result = Win32SerialPort::open(devicePath, lineSetting);
    if (result.failure.failed() && result.failure.device.empty()) result.failure.device = devicePath;
    return result;
}
