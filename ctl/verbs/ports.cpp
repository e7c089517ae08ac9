// qx530ctl ports: every COM number, its device, what the system knows of it
// and whether it can be opened now; then the devices without a number.
// ports add COMn URL, ports remove COMn: the COM numbers given to network
// ports, one line of the network-ports file each. An edit changes the line in
// force for its COM number alone and saves the file in one step; it names
// that line, and tells the number's other lines as they stand after it.
#include <filesystem>

#include "ctl/arguments.h"
#include "ctl/ctl_run.h"
#include "i18n/config_file_problems.h"
#include "i18n/failures.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ports/com_map.h"
#include "ports/com_numbering.h"
#include "ports/network_ports_file.h"
#include "ports/port_report.h"

namespace {

// ports as given: the list, or an edit of the network-ports file.
struct PortsArguments final : VerbArguments {
    enum class Edit { List, Add, Remove };
    Edit edit = Edit::List;
    int comNo = 0;                   // add, remove: 1..16
    std::optional<NetworkUrl> url;   // add
    std::vector<std::string> words() const override {
        if (edit == Edit::List) return {};
        std::vector<std::string> words = {edit == Edit::Add ? "add" : "remove", "COM" + std::to_string(comNo)};
        if (url) words.push_back(url->text());
        return words;
    }
};

std::shared_ptr<const VerbArguments> readPorts(CommandWords& words) {
    const std::vector<std::string>& given = words.words();
    if (given.empty()) return nullptr;
    const UsageMessage comExpected(UsageText::ExpectComNumber,
                                   {std::to_string(FirstComNumber), std::to_string(LastComNumber)});
    auto asked = std::make_shared<PortsArguments>();
    const std::string& verb = given[0];
    if (verb == "add") {
        asked->edit = PortsArguments::Edit::Add;
    } else if (verb == "remove") {
        asked->edit = PortsArguments::Edit::Remove;
    } else {
        words.bad(UsageText::ExpectPortsEdit, quoted(verb));
        return nullptr;
    }
    const bool adding = asked->edit == PortsArguments::Edit::Add;
    if (given.size() < 2) {
        words.missing(comExpected);
        return nullptr;
    }
    if (adding && given.size() < 3) {
        words.missing(UsageText::ExpectNetworkUrl);
        return nullptr;
    }
    if (!words.atMost(adding ? 3 : 2)) return nullptr;

    const std::optional<int> comNo = comNumberOf(given[1]);
    if (!comNo) {
        words.bad(comExpected, quoted(given[1]));
        return nullptr;
    }
    asked->comNo = *comNo;
    if (!adding) return asked;
    const ParsedNetworkUrl url = parseNetworkUrl(given[2]);
    if (!url.url) {
        words.bad(UsageText::ExpectNetworkUrl, {UsageText::GotWhy, {quoted(given[2]), UsageMessage(url.problem)}});
        return nullptr;
    }
    asked->url = url.url;
    return asked;
}


CtlEvent entryEvent(const PortReportEntry& entry, int language) {
    const LinkFailure& availability = entry.availability;
    CtlEvent event;
    event.text = portListLine(portLabelText(entry, language), availability, language);
    JsonLine& json = event.json;
    json.add("event", "port");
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
    for (const auto& [key, value] : facts)
        if (!value->empty()) json.add(key, *value);
    if (entry.onboard) json.add("onboard", true);
    if (entry.network) json.add("network", true);
    if (availability.error == LinkError::PermissionDenied) {
        json.add("group", availability.group);
        if (const std::string fix = groupFixCommand(availability); !fix.empty())
            json.add("fix", fix).add("newLoginNeeded", true);
    }
    if (availability.error == LinkError::PortInUse) {
        if (!availability.holders.empty()) json.add("holders", holderNames(availability.holders));
        json.add("modemManager", modemManagerHolds(availability));
    }
    return event;
}

// A problem of com-numbers or network-ports: its words in the language on
// standard error; for scripts also a "file-problem" event with its facts.
void tellFileProblem(CtlOutput& out, const ConfigFileProblem& problem, int language) {
    const std::string reason = configFileProblemText(problem, language);
    out.problem(reason);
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


class Ports final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& /*at*/) override {
        if (!options_.arguments) return list();
        return editNetworkPorts();
    }
    CtlStatus list();
    // ports add, ports remove: the one line of COM n in network-ports.
    CtlStatus editNetworkPorts();
};

}  // namespace

CtlStatus Ports::list() {
    ComPortMap map(configDir_);
    const PortReport report = portReport(map);

    CtlEvent head;
    // The file is named only where it exists: nothing is kept until a device is numbered.
    const PortNumbering numbering = report.manualMap        ? PortNumbering::ByHand
                                    : report.systemNumbered ? PortNumbering::BySystem
                                    : std::filesystem::exists(comNumbersPath(configDir_))
                                        ? PortNumbering::Automatic
                                        : PortNumbering::AutomaticNoneKept;
    head.text = portNumberingText(numbering, configDir_, language_).toStdString();
    head.json.add("event", "map").add("manual", report.manualMap).add("ports", static_cast<int>(report.entries.size()));
    out_.print(head);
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
        if (!closing.empty()) {
            CtlEvent none;
            none.text = closing;
            out_.print(none);
        }
    }
    return CtlStatus::Success;
}

CtlStatus Ports::editNetworkPorts() {
    const PortsArguments& asked = arguments<PortsArguments>();
    const bool adding = asked.edit == PortsArguments::Edit::Add;
    const int comNo = asked.comNo;
    const NetworkPortsEdit edit =
        adding ? addNetworkPort(configDir_, comNo, *asked.url) : removeNetworkPort(configDir_, comNo);
    if (!edit.ok()) {
        out_.problem(std::string("ports ") + (adding ? "add" : "remove") + ": " +
                     networkPortNotChangedText(comNo, edit.problem, language_));
        return CtlStatus::PortProblem;
    }

    CtlEvent event;
    JsonLine& json = event.json;
    json.add("event", adding ? "network-port-added" : "network-port-removed").add("com", comNo);
    NetworkPortEdited edited{adding, edit.changed, comNo, {}, edit.earlierUrl, networkPortsPath(configDir_),
                             edit.lineNo, {}, 0};
    if (adding) {
        edited.url = asked.url->text();
        json.add("url", edited.url);
    } else if (edit.changed && edit.nowUrl) {
        // A later line of the number gives it its URL now.
        edited.nowUrl = edit.nowUrl->text();
        edited.nowLineNo = edit.nowLineNo;
    }
    event.text = networkPortEditedText(edited, language_);
    if (!edit.earlierUrl.empty()) json.add("previous", edit.earlierUrl);
    if (edit.lineNo > 0) json.add("line", edit.lineNo);
    if (!edited.nowUrl.empty()) json.add("now", edited.nowUrl).add("nowLine", edited.nowLineNo);
    json.add("changed", edit.changed).add("file", networkPortsPath(configDir_));
    out_.print(event);
    // The number's other lines, as they stand after the edit.
    for (const ConfigFileProblem& line : edit.otherLines) tellFileProblem(out_, line, language_);
    return CtlStatus::Success;
}

namespace verbs {

const Verb& ports() {
    static const VerbOf<Ports> verb({"ports", "[add|remove ...]",
                                     "every COM number, its device and whether it can be opened;\n"
                                     "add COMn URL: COM n is the network port at URL from now on;\n"
                                     "remove COMn: COM n is no longer a network port",
                                     CtlReach::NoPort, {}},
                                    readPorts);
    return verb;
}

}  // namespace verbs
