// qx530ctl ports: every COM number, its device, what the system knows of it
// and whether it can be opened now; then the devices without a number.
#include "ctl/ctl_run.h"
#include "link/com_map.h"
#include "link/port_report.h"

namespace {

CtlEvent entryEvent(const PortReportEntry& entry) {
    CtlEvent event;
    event.text = entry.describe();
    JsonLine& json = event.json;
    json.add("event", "port");
    if (entry.comNumber) json.add("com", *entry.comNumber);
    json.add("device", entry.devicePath).add("state", portStateName(entry.availability.state))
        .add("reason", entry.availability.reason).add("label", entry.label);
    // What the system knows of the device, where it knows it.
    const std::pair<const char*, const std::string*> facts[] = {
        {"identity", &entry.identity},       {"kernelName", &entry.kernelName},
        {"byId", &entry.byIdName},           {"byPath", &entry.byPathName},
        {"driver", &entry.driver},           {"usbVendorId", &entry.usbVendorId},
        {"usbProductId", &entry.usbProductId}, {"usbSerial", &entry.usbSerial},
        {"usbProduct", &entry.usbProduct},
    };
    for (const auto& [key, value] : facts)
        if (!value->empty()) json.add(key, *value);
    if (entry.onboard) json.add("onboard", true);
    if (entry.network) json.add("network", true);
    const PortAvailability& availability = entry.availability;
    if (availability.state == PortState::PermissionDenied) {
        json.add("group", availability.group);
        if (!availability.fixCommand.empty())
            json.add("fix", availability.fixCommand).add("newLoginNeeded", availability.newLoginNeeded);
    }
    if (availability.state == PortState::InUse) {
        if (!availability.holders.empty()) json.add("holders", holderNames(availability.holders));
        json.add("modemManager", availability.modemManager);
    }
    return event;
}

}  // namespace

CtlStatus CtlRun::ports(PlaceTask& /*at*/) {
    ComPortMap map(configDir_);
    const PortReport report = portReport(map);

    CtlEvent head;
    head.text = report.manualMap        ? "COM ports by hand: the links in " + configDir_ + "/ports"
                : report.systemNumbered ? std::string("COM ports as the system numbers them")
                                        : "COM ports numbered automatically, kept in " + configDir_ + "/com-numbers";
    head.json.add("event", "map").add("manual", report.manualMap).add("ports", static_cast<int>(report.entries.size()));
    out_.print(head);
    if (!report.numbersStatus.ok()) out_.problem(report.numbersStatus.reason);
    for (const std::string& problem : report.networkPortsProblems) out_.problem(problem);
    for (const PortReportEntry& entry : report.entries) out_.print(entryEvent(entry));
    if (report.entries.empty() && !out_.json()) {
        CtlEvent none;
        none.text = "no serial ports found";
        out_.print(none);
    }
    return CtlStatus::Success;
}
