#include "ctl/device_opener.h"
#include "link/network_port.h"
#include "link/network_url.h"

namespace {

// A device is a serial device's path or a network port's URL.
OpenResult openDevice(const std::string& device, const std::string& lineSetting) {
    if (const auto url = parseNetworkUrl(device).url) return NetworkPort::open(*url, lineSetting);
    return openSerialDevice(device, lineSetting);
}

}  // namespace

DeviceOpener deviceOpener(const std::string& device) {
    return [device](int, const std::string& lineSetting) { return openDevice(device, lineSetting); };
}

std::string mappedDevice(const PortReport& report, int comNo) {
    for (const PortReportEntry& entry : report.entries)
        if (entry.comNumber == comNo) return entry.devicePath;
    return {};
}

DeviceOpener mappedPortOpener(const PortReport& report, int comNo) {
    std::string path, details;
    for (const PortReportEntry& entry : report.entries)
        if (entry.comNumber == comNo) {
            path = entry.devicePath;
            details = portDetails(entry);
        }
    return [path, details](int, const std::string& lineSetting) {
        if (path.empty()) {
            OpenResult none;
            none.failure.error = LinkError::NoSuchPort;
            return none;
        }
        OpenResult result = openDevice(path, lineSetting);
        if (result.failure.failed()) result.failure.deviceLabel = details;
        return result;
    };
}
