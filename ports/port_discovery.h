#pragma once
// The serial devices of this machine, read from /sys and /dev: which ttys have
// hardware behind them, and what the system knows about each (its stable
// names, its driver, the USB adapter it belongs to). No numbering here.
#include <optional>
#include <string>
#include <vector>

#include "transport/system_root.h"

struct SerialDevice {
    std::string kernelName;        // ttyUSB0
    std::string devicePath;        // <root>/dev/ttyUSB0
    std::string byIdName;          // name in /dev/serial/by-id, empty when none
    std::string byPathName;        // name in /dev/serial/by-path, empty when none
    std::string driver;            // ftdi_sio, cdc_acm, serial
    std::string usbVendorId;       // four hex digits as the system writes them, empty off USB
    std::string usbProductId;
    std::string usbSerial;
    std::string usbProduct;        // the product text the adapter reports
    std::optional<int> onboardIndex;   // k of a real on-board ttyS<k>
    std::optional<int> systemComNumber; // Windows: the COM number the system gave the port

    // What its COM number is remembered by: the by-id name, else the by-path
    // name, else the kernel name.
    std::string identity() const;
};

// True where the system numbers the COM ports itself (Windows), so that no
// number is ours to give or remember.
bool systemNumbersComPorts();

// How much to read about each device: the numbering needs only the names,
// the port report also the driver and the USB attributes.
enum class DiscoveryDetail { Names, Full };

// The ttys under <root>/sys/class/tty that have a device entry, less the
// placeholders with no UART (a ttyS whose type reads 0), in natural order of
// their kernel names (ttyUSB2 before ttyUSB10).
std::vector<SerialDevice> discoverSerialDevices(const std::string& root,
                                                DiscoveryDetail detail = DiscoveryDetail::Full);

// "ttyUSB2" < "ttyUSB10": digit runs compare by value.
bool naturalLess(const std::string& a, const std::string& b);
