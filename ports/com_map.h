#pragma once
// The COM number -> device map in force. When the folder ports/ exists in the
// configuration folder it is the whole map, set by hand (ports/COMn links).
// Otherwise the map is automatic: the serial devices found on this machine,
// numbered by com_numbering, the numbers kept in com-numbers.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports/com_numbering.h"
#include "ports/com_numbers_file.h"
#include "ports/port_discovery.h"

struct NumberedDevice {
    SerialDevice device;
    std::optional<int> comNumber;   // nullopt: no number free (or, by hand, no link to it)
};

struct ComMapView {
    bool manual = false;                    // the ports/ folder is the map
    std::map<int, std::string> manualPaths; // by hand: COM number -> the link's target
    std::vector<NumberedDevice> devices;    // every serial device present, natural order
    ComNumbers remembered;                  // automatic: all numbers given, present devices or not
    ComNumbersStatus numbersStatus;         // automatic: what went wrong with com-numbers, if anything
};

// The target of ports/COMn when the folder ports/ exists: nullopt when there is
// no folder, empty text when the folder has no such link. Outside
// 1..MaxPlaceComNumber (ports/place_text.h): empty.
std::optional<std::string> manualComDevicePath(int portNumber, const std::string& configDir);

// The ports the system numbered above COM16 (Windows), which no COM number
// of this program reaches: "COM17", in the order listed.
std::vector<std::string> portsBeyondReach(const std::vector<NumberedDevice>& devices);

// The folder ports/ exists and gives no COM number a device: a map by hand
// that hides every port of the machine.
bool manualMapIsEmpty(const std::string& configDir);

// Owns the automatic numbering of one program run. Every call looks at the
// system afresh, so an adapter plugged in since the last call is found. When
// com-numbers cannot be written (or read) the numbers given are kept here, so
// that they hold for as long as this object lives.
class ComPortMap {
public:
    explicit ComPortMap(std::string configDir, std::string root = systemRoot());

    // The device of COM port n (1..16); empty text when no device has that
    // number now. A fresh look at the system every call.
    std::string devicePath(int portNumber);

    // The whole map; DiscoveryDetail::Full also reads drivers and USB attributes.
    ComMapView view(DiscoveryDetail detail = DiscoveryDetail::Full);

    const std::string& configDir() const { return configDir_; }
    const std::string& root() const { return root_; }

private:
    ComMapView automaticView(DiscoveryDetail detail);

    std::string configDir_;
    std::string root_;
    std::optional<ComNumbers> runOnly_;   // numbers that are not on disk
    bool keepOffDisk_ = false;            // com-numbers is there but unusable: never overwrite it
};
