// qx530ctl ports add COMn URL, ports remove COMn: the COM numbers given to
// network ports, one line of the network-ports file each. An edit changes the
// line in force for its COM number alone and saves the file in one step; it
// names that line, and tells the number's other lines as they stand after it.
#include "ctl/ctl_run.h"
#include "i18n/config_file_problems.h"
#include "ports/network_ports_file.h"

namespace {

const std::string ComExpected = "a COM number, " + comRangeText("COM");
const char* const UrlExpected = "the URL of a network port, rfc2217://HOST:PORT or socket://HOST:PORT";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void readPortsArguments(CommandWords& words) {
    const std::vector<std::string>& given = words.words();
    if (given.empty()) return;
    CtlOptions& options = words.options();
    const std::string& verb = given[0];
    if (verb == "add") {
        options.portsEdit = CtlOptions::PortsEdit::Add;
    } else if (verb == "remove") {
        options.portsEdit = CtlOptions::PortsEdit::Remove;
    } else {
        words.bad("nothing, add COMn URL or remove COMn", quoted(verb));
        return;
    }
    const bool adding = options.portsEdit == CtlOptions::PortsEdit::Add;
    if (given.size() < 2) return words.missing(ComExpected);
    if (adding && given.size() < 3) return words.missing(UrlExpected);
    if (!words.atMost(adding ? 3 : 2)) return;

    const std::optional<int> comNo = comNumberOf(given[1]);
    if (!comNo) return words.bad(ComExpected, quoted(given[1]));
    options.networkComNo = *comNo;
    if (!adding) return;
    const ParsedNetworkUrl url = parseNetworkUrl(given[2]);
    // In English, as the rest of the usage.
    if (!url.url) return words.bad(UrlExpected, quoted(given[2]) + " (" + urlProblemText(url.problem, 0) + ")");
    options.networkUrl = url.url;
}

CtlStatus CtlRun::portsCommand(PlaceTask& at) {
    if (options_.portsEdit == CtlOptions::PortsEdit::List) return ports(at);
    return editNetworkPorts();
}

CtlStatus CtlRun::editNetworkPorts() {
    const bool adding = options_.portsEdit == CtlOptions::PortsEdit::Add;
    const int comNo = options_.networkComNo;
    const NetworkPortsEdit edit =
        adding ? addNetworkPort(configDir_, comNo, *options_.networkUrl) : removeNetworkPort(configDir_, comNo);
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
        edited.url = options_.networkUrl->text();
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
