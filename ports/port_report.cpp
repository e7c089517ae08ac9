/*
 * Builds the port report in stages. mapEntries turns the COM map view into an entry for each
 * number from FirstComNumber to LastComNumber, then one for each device without a number.
 * checkAvailability scans the port holders once for all paths and sets each entry's availability
 * and label. addNetworkPorts then lays network-ports over the entries and sorts them again.
 * portReport runs all three in that order; portReportFor runs only the first two, for one number.
 */
#include "ports/port_report.h"

#include <algorithm>

#include "ports/network_ports_file.h"
#include "transport/network_port.h"

namespace {

// Copies the discovery facts only; the label is set later, once availability or the network ports
// are known.
PortReportEntry entryFor(const SerialDevice& device, std::optional<int> number) {
    PortReportEntry entry;
    entry.comNumber = number;
    entry.devicePath = device.devicePath;
    entry.identity = device.identity();
    entry.kernelName = device.kernelName;
    entry.byIdName = device.byIdName;
    entry.byPathName = device.byPathName;
    entry.driver = device.driver;
    entry.usbVendorId = device.usbVendorId;
    entry.usbProductId = device.usbProductId;
    entry.usbSerial = device.usbSerial;
    entry.usbProduct = device.usbProduct;
    entry.onboard = device.onboardIndex.has_value();
    return entry;
}

// The entries of the map, availability not yet checked.
std::vector<PortReportEntry> mapEntries(const ComMapView& map) {
    std::vector<PortReportEntry> entries;
    auto deviceNumbered = [&](int number) {
        return std::find_if(map.devices.begin(), map.devices.end(),
                            [&](const NumberedDevice& d) { return d.comNumber == number; });
    };
    // For each number: a plugged-in device, else in a manual map a path with no device behind it,
    // else a remembered identity. The last has an empty devicePath, so its label shows the
    // identity.
    for (int number = FirstComNumber; number <= LastComNumber; ++number) {
        if (const auto device = deviceNumbered(number); device != map.devices.end()) {
            entries.push_back(entryFor(device->device, number));
            // In a manual map the path is taken from manualPaths, not the discovered path; at
            // throws when the number is not there.
            if (map.manual) entries.back().devicePath = map.manualPaths.at(number);
        } else if (map.manual) {
            if (const auto path = map.manualPaths.find(number); path != map.manualPaths.end()) {
                PortReportEntry entry;
                entry.comNumber = number;
                entry.devicePath = path->second;
                entries.push_back(entry);
            }
        } else if (const auto identity = map.remembered.find(number); identity != map.remembered.end()) {
            PortReportEntry entry;   // remembered, not plugged in
            entry.comNumber = number;
            entry.identity = identity->second;
            entries.push_back(entry);
        }
    }
    // Devices without a number follow in discovery order.
    for (const NumberedDevice& device : map.devices)
        if (!device.comNumber) entries.push_back(entryFor(device.device, std::nullopt));
    return entries;
}

void checkAvailability(std::vector<PortReportEntry>& entries, const std::string& root) {
    std::vector<std::string> paths;
    for (const PortReportEntry& entry : entries)
        if (!entry.devicePath.empty()) paths.push_back(entry.devicePath);
    // One holder scan serves every entry; entries with an empty path are still checked against it.
    const HolderScan scan = scanPortHolders(paths, root);
    for (PortReportEntry& entry : entries) {
        entry.availability = checkPortAvailability(entry.devicePath, scan);
        entry.label = portLabel(entry);
    }
}

// The network ports of network-ports take their numbers over from the map.
void addNetworkPorts(PortReport& report, const std::string& configDir, bool probe) {
    const NetworkPorts ports = loadNetworkPorts(configDir);
    // A file problem and each unreadable line are only reported; the ports that could be read are
    // still used.
    if (!ports.fileProblem.ok()) report.networkPortsProblems.push_back(ports.fileProblem);
    report.networkPortsProblems.insert(report.networkPortsProblems.end(), ports.unreadable.begin(),
                                       ports.unreadable.end());
    for (const auto& [number, url] : ports.ports) {
        // A map entry with the same number loses it, so each number is shown once, for the network
        // port. Given COM3 in network-ports and COM3 = /dev/ttyUSB0 in the map, ttyUSB0 becomes
        // "no COM number: /dev/ttyUSB0 …".
        for (PortReportEntry& entry : report.entries)
            if (entry.comNumber == number) {
                entry.comNumber.reset();
                entry.label = portLabel(entry);
            }
        PortReportEntry entry;
        entry.comNumber = number;
        entry.network = true;
        entry.devicePath = url.text();
        entry.driver = url.scheme == NetworkScheme::Rfc2217 ? "RFC 2217" : "raw TCP";
        entry.serversLineSetting = url.scheme == NetworkScheme::Raw;
        // Without probe, availability stays default-constructed and no connection is made.
        if (probe) entry.availability = probeNetworkPort(url);
        entry.label = portLabel(entry);
        report.entries.push_back(std::move(entry));
    }
    // By COM number, then the devices without one, as before.
    std::stable_sort(report.entries.begin(), report.entries.end(), [](const PortReportEntry& a, const PortReportEntry& b) {
        // Unnumbered entries get the key LastComNumber + 1, so they sort after every number. The
        // sort is stable, so a network entry added at the end moves into its number's place while
        // equal keys keep their order.
        return a.comNumber.value_or(LastComNumber + 1) < b.comNumber.value_or(LastComNumber + 1);
    });
}

}  // namespace

// Takes the USB product, else the on-board word, else the raw TCP word when it is not empty, else
// the driver; the USB serial is added after a comma.
std::string portDetails(const PortReportEntry& entry, const PortLabelWords& words) {
    std::string details;
    if (!entry.usbProduct.empty())
        details = entry.usbProduct;
    else if (entry.onboard)
        details = words.onboard;
    else if (entry.serversLineSetting && !words.serversLineSetting.empty())
        details = words.serversLineSetting;
    else
        details = entry.driver;
    if (!entry.usbSerial.empty()) details += (details.empty() ? "" : ", ") + entry.usbSerial;
    return details;
}

std::string portLabel(const PortReportEntry& entry, const PortLabelWords& words) {
    std::string label = entry.comNumber ? "COM" + std::to_string(*entry.comNumber) + " = " : words.noComNumber;
    label += entry.devicePath.empty() ? entry.identity : entry.devicePath;
    if (const std::string details = portDetails(entry, words); !details.empty())
        label += " (" + details + ")";
    return label;
}

void describeDevice(LinkFailure& failure, const PortReportEntry& entry) {
    PortLabelWords factsOnly;
    // The on-board word is emptied, so the details hold only facts, and on-board travels
    // separately as a flag.
    factsOnly.onboard.clear();
    failure.deviceLabel = portDetails(entry, factsOnly);
    failure.onboardDevice = entry.onboard;
}

PortReport portReport(ComPortMap& map, bool probeNetwork) {
    const ComMapView view = map.view(DiscoveryDetail::Full);
    PortReport report;
    report.manualMap = view.manual;
    // A manual map numbers the ports itself, even where the system would.
    report.systemNumbered = systemNumbersComPorts() && !view.manual;
    report.numbersStatus = view.numbersStatus;
    report.entries = mapEntries(view);
    checkAvailability(report.entries, map.root());
    addNetworkPorts(report, map.configDir(), probeNetwork);
    return report;
}

// Reads the map only, not network-ports. Entries are filtered before the availability check, so
// holders are scanned for this one number's path.
std::optional<PortReportEntry> portReportFor(ComPortMap& map, int portNumber) {
    std::vector<PortReportEntry> entries = mapEntries(map.view(DiscoveryDetail::Full));
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const PortReportEntry& e) { return e.comNumber != portNumber; }),
                  entries.end());
    if (entries.empty()) return std::nullopt;
    checkAvailability(entries, map.root());
    return entries.front();
}
