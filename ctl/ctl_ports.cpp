// qx530ctl ports: every COM number, its device, what the system knows of it
// and whether it can be opened now; then the devices without a number.
#include <filesystem>

#include "ctl/ctl_run.h"
#include "i18n/config_file_problems.h"
#include "i18n/failures.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ports/com_map.h"
#include "ports/port_report.h"

namespace {

// Builds one port's line: the text from its label and availability, plus a JSON "port" event. The
// device, state, reason and label are always in the JSON, and the other keys only where the entry
// has them.
CtlEvent entryEvent(const PortReportEntry& entry, int language) {
    const LinkFailure& availability = entry.availability;
    CtlEvent event;
    event.text = portListLine(portLabelText(entry, language), availability, language);
    JsonLine& json = event.json;
    json.add("event", "port");
    // A device without a COM number has no com key, only its device path.
    if (entry.comNumber) json.add("com", *entry.comNumber);
    json.add("device", entry.devicePath).add("state", portStateName(availability.error))
        .add("reason", portStateText(availability, language)).add("label", entry.label);
    // What the system knows of the device, where it knows it.
    const std::pair<const char*, const std::string*> facts[] = {
        {"identity", &entry.identity},       {"kernelName", &entry.kernelName},
        {"byId", &entry.byIdName},           {"byPath", &entry.byPathName},
        {"driver", &entry.driver},           {"usbVendorId", &entry.usbVendorId},
        {"usbProductId", &entry.usbProductId}, {"usbSerial", &entry.usbSerial},
        {"usbProduct", &entry.usbProduct},
    };
    // Empty facts are left out, so a key is present only when the system reported a value for it.
    for (const auto& [key, value] : facts)
        if (!value->empty()) json.add(key, *value);
    if (entry.onboard) json.add("onboard", true);
    if (entry.network) json.add("network", true);
    // For a permission failure the group is always given. The fix command and the newLoginNeeded
    // flag are added together, and only when groupFixCommand returns a command.
    if (availability.error == LinkError::PermissionDenied) {
        json.add("group", availability.group);
        if (const std::string fix = groupFixCommand(availability); !fix.empty())
            json.add("fix", fix).add("newLoginNeeded", true);
    }
    // For a port in use, holders appear only when some are known, but modemManager is written for
    // every port in use.
    if (availability.error == LinkError::PortInUse) {
        if (!availability.holders.empty()) json.add("holders", holderNames(availability.holders));
        json.add("modemManager", modemManagerHolds(availability));
    }
    return event;
}

}  // namespace

// Always tells the problem as a problem line. In JSON mode it also prints a "file-problem" event
// whose optional keys appear only where the problem has them: line and text for a line number
// above 0, com for a COM number above 0, url and urlProblem for BadUrl.
void tellFileProblem(CtlOutput& out, const ConfigFileProblem& problem, int language) {
    const std::string reason = configFileProblemText(problem, language);
    out.problem(reason);
    // In text mode the problem line is all that is told.
    if (!out.json()) return;
    CtlEvent event;
    JsonLine& json = event.json;
    json.add("event", "file-problem").add("problem", configFileErrorName(problem.error)).add("file", problem.path);
    if (problem.lineNo > 0) json.add("line", problem.lineNo).add("text", problem.line);
    if (problem.comNo > 0) json.add("com", problem.comNo);
    if (problem.error == ConfigFileError::BadUrl)
        json.add("url", problem.url).add("urlProblem", urlProblemName(problem.urlProblem));
    if (!problem.keptAs.empty()) json.add("keptAs", problem.keptAs);
    if (!problem.systemText.empty()) json.add("systemText", problem.systemText);
    json.add("reason", reason);
    out.print(event);
}

// Prints a head line saying how the COM numbers are given, then the problems of the number and
// network-ports files, then one line per entry. In text mode only, a closing line follows.
CtlStatus CtlRun::ports(PlaceTask& /*at*/) {
    ComPortMap map(configDir_);
    const PortReport report = portReport(map);

    // Precedence: a map by hand wins over numbering by the system, which wins over automatic
    // numbering. Automatic numbering is told one way when its file exists and another when nothing
    // has been kept yet.
    CtlEvent head;
    // The file is named only where it exists: nothing is kept until a device is numbered.
    const PortNumbering numbering = report.manualMap        ? PortNumbering::ByHand
                                    : report.systemNumbered ? PortNumbering::BySystem
                                    : std::filesystem::exists(comNumbersPath(configDir_))
                                        ? PortNumbering::Automatic
                                        : PortNumbering::AutomaticNoneKept;
    head.text = portNumberingText(numbering, configDir_, language_).toStdString();
    // ports counts every entry of the report, with or without a COM number.
    head.json.add("event", "map").add("manual", report.manualMap).add("ports", static_cast<int>(report.entries.size()));
    out_.print(head);
    // The numbers file is told only when its status is not ok, while each network-ports problem is
    // told in turn.
    if (!report.numbersStatus.ok()) tellFileProblem(out_, report.numbersStatus, language_);
    for (const ConfigFileProblem& problem : report.networkPortsProblems) tellFileProblem(out_, problem, language_);
    for (const PortReportEntry& entry : report.entries) out_.print(entryEvent(entry, language_));
    if (!out_.json()) {
        // A map by hand with no link decides the whole list: say so first.
        std::string closing;
        if (report.manualMap && manualMapIsEmpty(configDir_))
            closing = emptyMapText(configDir_, language_);
        else if (report.entries.empty())
            closing = noPortsText(language_).toStdString();
        else
            closing = beyondReachText(portsBeyondReach(map.view(DiscoveryDetail::Names).devices), language_);
        // An empty closing text prints no line.
        if (!closing.empty()) {
            CtlEvent none;
            none.text = closing;
            out_.print(none);
        }
    }
    // Listing always succeeds: problems with files or ports are told as lines but do not change
    // the status.
    return CtlStatus::Success;
}
