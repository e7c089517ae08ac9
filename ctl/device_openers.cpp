/*
 * Builds the openers qx530ctl's links use. Each returned closure ignores the COM number it is
 * called with and opens one fixed device: a name that parses as a network URL goes through
 * NetworkPort, and any other name is opened as a serial device. The mapped opener copies its
 * report entry when it is built, so the closure never reads the report again.
 */
#include "ctl/device_opener.h"
#include "link/network_port.h"
#include "link/network_url.h"

namespace {

// A device is a serial device's path or a network port's URL.
OpenResult openDevice(const std::string& device, const std::string& lineSetting, const OpenWait& wait) {
    if (const auto url = parseNetworkUrl(device).url) return NetworkPort::open(*url, lineSetting, wait);
    return openSerialDevice(device, lineSetting);
}

}  // namespace

DeviceOpener deviceOpener(const std::string& device) {
    return [device](int, const std::string& lineSetting, const OpenWait& wait) {
        return openDevice(device, lineSetting, wait);
    };
}

std::string mappedDevice(const PortReport& report, int comNo) {
    for (const PortReportEntry& entry : report.entries)
        if (entry.comNumber == comNo) return entry.devicePath;
    return {};
}

DeviceOpener mappedPortOpener(const PortReport& report, int comNo) {
    PortReportEntry numbered;
    for (const PortReportEntry& entry : report.entries)
        if (entry.comNumber == comNo) numbered = entry;
    return [numbered](int, const std::string& lineSetting, const OpenWait& wait) {
        const std::string& path = numbered.devicePath;
        if (path.empty()) {
            OpenResult none;
            none.failure.error = LinkError::NoSuchPort;
            return none;
        }
        OpenResult result = openDevice(path, lineSetting, wait);
        if (result.failure.failed()) describeDevice(result.failure, numbered);
        return result;
    };
}
