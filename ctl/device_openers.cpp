#include "ctl/device_opener.h"

DeviceOpener deviceOpener(const std::string& devicePath) {
    return [devicePath](int, const std::string& lineSetting) { return openSerialDevice(devicePath, lineSetting); };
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
        OpenResult result = openSerialDevice(path, lineSetting);
        if (result.failure.failed()) result.failure.deviceLabel = details;
        return result;
    };
}
