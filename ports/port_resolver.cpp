/*
 * Decides what a COM number opens. PortResolver reads network-ports again at each call, so an edit
 * applies at the next open: a network port there wins, otherwise the platform's serial port is
 * opened. deviceOpener and mappedPortOpener build openers that ignore the COM number they are
 * asked for: the first opens a fixed path or URL, the second the device a PortReport gave the
 * number.
 */
#include "ports/port_resolver.h"

#include <utility>

#include "ports/network_ports_file.h"
#include "transport/network_port.h"
#include "transport/open_device.h"

PortResolver::PortResolver(std::string configDir, std::string root)
    : configDir_(std::move(configDir)), root_(std::move(root)) {}

std::optional<NetworkUrl> PortResolver::networkPort(int comNo) const {
    // Loaded afresh on each call; a file that cannot be read gives no ports, so the number falls
    // through to the serial port.
    const NetworkPorts network = loadNetworkPorts(configDir_);
    if (const auto found = network.ports.find(comNo); found != network.ports.end()) return found->second;
    return std::nullopt;
}

OpenResult PortResolver::open(int comNo, const std::string& lineSetting, const OpenWait& wait) const {
    if (const std::optional<NetworkUrl> url = networkPort(comNo)) return NetworkPort::open(*url, lineSetting, wait);
    return openSerialComPort(comNo, lineSetting);
}

DeviceOpener PortResolver::opener() const {
    // Captures a copy of the resolver, so the opener stays usable after the resolver is gone.
    return [resolver = *this](int comNo, const std::string& lineSetting, const OpenWait& wait) {
        return resolver.open(comNo, lineSetting, wait);
    };
}

DeviceOpener deviceOpener(const std::string& pathOrUrl) {
    return [pathOrUrl](int, const std::string& lineSetting, const OpenWait& wait) {
        return openDevice(pathOrUrl, lineSetting, wait);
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
        // The device facts are added only to a failed open.
        if (result.failure.failed()) describeDevice(result.failure, numbered);
        return result;
    };
}
