// qx530ctl discover: every COM number of the map at the same time, each on
// a thread and link of its own through the twelve line settings with the
// scan's tries; what answers is identified. Saves nothing. One controller per
// COM number is assumed: on a shared RS-485 line every controller would
// answer the find at once.
//
// With --ids, each port (or each place given) is surveyed instead: the line
// setting at which anything answers the find, then every ID of the range
// asked once at it, so that every controller of a shared line is a row of
// its own; --write-site keeps them as a site file.
#include <algorithm>
#include <cstdio>

#include "base/line_settings.h"
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"
#include "ctl/stop_signals.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ops/survey.h"
#include "ports/com_map.h"
#include "ports/com_numbering.h"
#include "ports/place_text.h"
#include "ports/port_report.h"
#include "ports/port_resolver.h"
#include "site/site_file.h"

namespace {

// What one COM number gave.
struct PortFound {
    int comNo = 0;
    std::string device;        // from the map; empty: no device has the number
    ops::PortFind find;
    ops::Identity identity;    // when a controller answered
};

// Padded to the columns a terminal shows it in.
std::string padded(std::string text, std::size_t width) {
    const std::size_t shown = displayWidth(text);
    if (shown < width) text.append(width - shown, ' ');
    return text;
}

// The table's line of a controller; the header, in the language, when found is null.
std::string tableLine(const PortFound* found, int language) {
    static const std::size_t Widths[] = {6, 22, 14, 4, 10, 10, 10};
    const auto head = [language](CtlField field) { return ctlFieldName(field, language); };
    const std::string cells[] = {
        found ? (found->comNo > 0 ? "COM" + std::to_string(found->comNo) : "-") : "COM",
        found ? found->device : head(CtlField::Device),
        found ? found->find.place.lineSetting : head(CtlField::Line),
        found ? found->find.controllerId : head(CtlField::Id),
        found ? found->identity.model : head(CtlField::Model),
        found ? found->identity.version : head(CtlField::Version),
        found ? found->identity.serial : head(CtlField::Serial),
    };
    std::string line;
    for (std::size_t i = 0; i < std::size(cells); ++i) line += padded(cells[i], Widths[i] - 1) + " ";
    return line + (found ? found->identity.clock : head(CtlField::Clock));
}

// What the survey of one port gave.
struct PortSurveyed {
    int comNo = 0;             // 0: a --device place
    std::string device;        // the map's device of comNo, or the --device given; empty: none has the number
    int onlySetting = -1;      // the place's own line setting, else --line; -1: all twelve
    bool lineIsServers = false;
    ops::Survey survey;

    std::string name() const { return comNo > 0 ? "COM" + std::to_string(comNo) : device; }
};

// Where a port's survey is, as progress on the output's thread; the stop
// signals end it.
class SurveyProgress final : public ops::SurveyObserver {
public:
    using Show = std::function<void(std::string)>;
    SurveyProgress(const StopSignals& stop, std::string name, int language, Show show)
        : stop_(stop), name_(std::move(name)), language_(language), show_(std::move(show)) {}

    void searchingSetting(int /*comNo*/, int settingNo) override {
        setting_ = LineSettings[settingNo - 1];
        show_(ctlText(CtlText::SurveySearching, language_, {name_, std::to_string(settingNo), setting_}));
    }
    void askingId(int idNo, int idCount, const std::string& id) override {
        show_(ctlText(CtlText::SurveyAsking, language_,
                      {name_, setting_, std::to_string(idNo), std::to_string(idCount), id}));
    }
    void identifying(const std::string& id) override {
        show_(ctlText(CtlText::SurveyIdentifying, language_, {name_, id}));
    }
    bool stopRequested() override { return stop_.requested(); }

private:
    const StopSignals& stop_;
    std::string name_;
    int language_;
    Show show_;
    std::string setting_;
};

// What one place of a site file gave.
struct SiteCheck {
    bool answered = false;
    ops::Place place;          // where it answered
    std::string id;
    ops::Identity identity;
    LinkFailure failure;       // why it did not answer
};

enum class Verdict { Found, Silent, Changed };

// Found when what answered is what the note says (or the note says
// nothing), changed when its serial number, model or version is another.
Verdict verdictOf(const SiteCheck& check, const std::string& note) {
    if (!check.answered) return Verdict::Silent;
    const NotedIdentity noted = notedIdentity(note);
    const ops::Identity& is = check.identity;
    const auto differs = [](const std::string& noted, bool known, const std::string& answered) {
        return !noted.empty() && known && noted != answered;
    };
    if (differs(noted.serial, is.haveSerial, is.serial) || differs(noted.model, is.haveVersion, is.model) ||
        differs(noted.version, is.haveVersion, is.version))
        return Verdict::Changed;
    return Verdict::Found;
}

// One place of a site at its port, on the thread of that port.
SiteCheck checkPlace(const Where& at, Link& link, const StopSignals& stop) {
    const ConnectionHold hold(link);
    SiteCheck check;
    if (at.id.empty()) {
        // No ID: the find, as discover asks each port, at the place's
        // line setting or through all twelve.
        StopObserver observer(stop);
        const ops::PortFind find =
            ops::findOnPort(link, at.place.comNo, at.lineGiven ? at.place.lineIndex : -1, observer);
        check.failure = find.tried.failure;
        if (find.found && !stop.requested()) {
            check.answered = true;
            check.place = find.place;
            check.id = find.controllerId;
            check.identity = ops::identifyController(link, find.place, find.controllerId);
        }
    } else {
        // By its ID, so that the others on a shared line stay silent.
        for (int setting = 0; setting < LineSettingsCount && !stop.requested(); ++setting) {
            if (at.lineGiven && setting != at.place.lineIndex) continue;
            const ops::Place place{at.place.comNo, LineSettings[setting], setting};
            ops::Identity identity = ops::identifyController(link, place, at.id);
            if (identity.haveVersion || identity.haveSerial || identity.identified) {
                check.answered = true;
                check.place = place;
                check.id = at.id;
                check.identity = std::move(identity);
                break;
            }
            check.failure = identity.failure;
            if (isPortProblem(check.failure.error)) break;
        }
    }
    return check;
}

class Discover final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& /*at*/) override;
    CtlStatus survey();
    // The ports to survey: the places given, else every COM number of the
    // map; with the opener of each.
    std::vector<PortSurveyed> portsToSurvey(std::vector<DeviceOpener>& openers) const;
    void printSurveyed(const PortSurveyed& port, const ops::SurveyedController& controller);
    CtlStatus writeSite(const std::vector<SitePlace>& places, bool stopped);
    // discover --site: every place of the file at once.
    CtlStatus checkSite();
    CtlEvent siteEvent(const Where& at, const SiteCheck& check, Verdict verdict) const;
};

// The place of a controller a survey found, as --port, --device and a site
// file take it: a raw TCP port's line setting is its server's, so none is
// written for it.
PlaceAddress addressOf(const PortSurveyed& port, const ops::SurveyedController& controller) {
    PlaceAddress address;
    address.comNo = port.comNo;
    if (port.comNo == 0) address.device = port.device;
    if (!port.lineIsServers) address.lineIndex = controller.place.lineIndex;
    address.id = controller.id;
    return address;
}

}  // namespace

CtlStatus Discover::checkSite() {
    CtlStatus refused = CtlStatus::Success;
    std::optional<std::vector<Where>> chosen = sitePlaces(refused);
    if (!chosen) return refused;
    const std::vector<Where> places = std::move(*chosen);
    const std::vector<std::vector<std::size_t>> lines = linesOf(places);
    std::vector<DeviceOpener> openers;
    {
        ComPortMap map(configDir_);
        const PortReport mapped = portReport(map, false);
        for (const std::vector<std::size_t>& line : lines) openers.push_back(placeOpener(places[line.front()], mapped));
    }
    StopSignals stop;
    std::vector<SiteCheck> checks(places.size());
    PlaceWork work;
    work.count = lines.size();
    work.opener = [&openers](std::size_t index) { return openers[index]; };
    if (trace_.wanted()) work.trace = [this](const TraceEvent& event) { trace_.write(event); };
    // Each port on a thread of its own, its places (controllers of one line
    // by their IDs) one after another.
    work.work = [&places, &checks, &stop, &lines](std::size_t line, Link& link, const Post& post) {
        for (const std::size_t index : lines[line])
            post([&checks, index, check = checkPlace(places[index], link, stop)] { checks[index] = check; });
    };
    runOnPlaces(work);


    int counts[3] = {0, 0, 0};
    bool anyOpened = false;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Verdict verdict = verdictOf(checks[i], places[i].siteNote);
        ++counts[static_cast<int>(verdict)];
        anyOpened = anyOpened || checks[i].answered || !isPortProblem(checks[i].failure.error);
        out_.print(siteEvent(places[i], checks[i], verdict));
    }
    const int found = counts[static_cast<int>(Verdict::Found)];
    const int silent = counts[static_cast<int>(Verdict::Silent)];
    const int changed = counts[static_cast<int>(Verdict::Changed)];
    CtlEvent result;
    result.text = ctlText(CtlText::SiteChecked, language_,
                          {std::to_string(found), std::to_string(silent), std::to_string(changed)});
    result.json.add("event", "discover").add("success", found + changed > 0).add("found", found)
        .add("silent", silent).add("changed", changed);
    if (stop.requested()) result.json.add("error", linkErrorName(LinkError::Stopped)).add("signal", stop.signalName());
    out_.print(result);
    if (stop.requested()) out_.problem(ctlText(CtlText::DiscoverStopped, language_, {stop.signalName()}));
    if (found + changed > 0) return CtlStatus::Success;
    return anyOpened || stop.requested() ? CtlStatus::ControllerFailed : CtlStatus::PortProblem;
}

CtlEvent Discover::siteEvent(const Where& at, const SiteCheck& check, Verdict verdict) const {
    static const char* const Names[] = {"found", "silent", "changed"};
    static const CtlText Texts[] = {CtlText::SitePlaceFound, CtlText::SitePlaceSilent, CtlText::SitePlaceChanged};
    const ops::Identity& is = check.identity;
    const std::string answered = foundNote(is.model, is.version, is.serial);
    CtlEvent event;
    event.text = at.name() + ": " +
                 ctlText(Texts[static_cast<int>(verdict)], language_, {quoted(at.siteNote), quoted(answered)});
    event.json.add("event", "place").add("place", at.name()).add("status", Names[static_cast<int>(verdict)]);
    if (at.device.empty()) event.json.add("com", at.place.comNo);
    else event.json.add("device", at.device);
    if (check.answered) {
        event.text += ", " + at.portName() + " " + check.place.lineSetting + ", ID " + check.id;
        if (!answered.empty()) event.text += ", " + answered;
        event.json.add("line", at.lineIsServers ? ServersLine : check.place.lineSetting).add("id", check.id);
        if (is.haveVersion) event.json.add("model", is.model).add("version", is.version);
        if (is.haveSerial) event.json.add("serial", is.serial);
        if (is.identified) event.json.add("clock", is.clock);
    } else {
        event.text += ", " + at.portName() + ": " + reason(check.failure);
        event.json.add("error", check.failure.failed() ? linkErrorName(check.failure.error) : "no-controller")
            .add("reason", reason(check.failure));
    }
    if (!at.siteNote.empty()) event.json.add("note", at.siteNote);
    return event;
}

CtlStatus Discover::work(PlaceTask& /*at*/) {
    if (options_.idRange) return survey();
    if (!options_.siteFile.empty()) return checkSite();
    // The COM map resolved once, before the threads: opening a port from one
    // of them neither looks at the system again nor writes com-numbers.
    std::vector<PortFound> ports;
    std::vector<DeviceOpener> openers;
    {
        ComPortMap map(configDir_);
        const PortReport mapped = portReport(map, false);
        for (int comNo = FirstComNumber; comNo <= LastComNumber; ++comNo) {
            PortFound port;
            port.comNo = comNo;
            port.device = mappedDevice(mapped, comNo);
            ports.push_back(port);
            openers.push_back(mappedPortOpener(mapped, comNo));
        }
    }

    StopSignals stop;
    const int onlySetting = options_.lineIndex.value_or(-1);
    PlaceWork work;
    work.count = ports.size();
    work.opener = [&openers](std::size_t index) { return openers[index]; };
    if (trace_.wanted()) work.trace = [this](const TraceEvent& event) { trace_.write(event); };
    work.work = [this, &ports, &stop, onlySetting](std::size_t index, Link& link, const Post& post) {
        // The scan of the port and the identification over one network connection.
        const ConnectionHold hold(link);
        PortFound port = ports[index];   // a copy: the thread writes nothing shared
        if (port.device.empty()) {
            port.find.tried.comNo = port.comNo;
            port.find.tried.failure.error = LinkError::NoSuchPort;
        } else {
            // Told on the output's thread, as every report is.
            StopObserver observer(stop, [this, post](int comNo, int settingNo) {
                post([this, comNo, settingNo] { out_.progress(findProgressText(comNo, settingNo, language_)); });
            });
            port.find = ops::findOnPort(link, port.comNo, onlySetting, observer);
            // A stop that came during the find leaves the identification out:
            // its exchanges would outlast the try the stop was to end.
            if (port.find.found && stop.requested()) port.identity.failure.error = LinkError::Stopped;
            else if (port.find.found)
                port.identity = ops::identifyController(link, port.find.place, port.find.controllerId);
        }
        post([&ports, index, port] { ports[index] = port; });
    };
    runOnPlaces(work);

    // What answered, then why the others gave nothing.
    const bool stopped = stop.requested();
    std::vector<ops::PortTry> silent;
    int found = 0;
    bool anyOpened = false;
    if (!out_.json()) {
        CtlEvent head;
        head.text = tableLine(nullptr, language_);
        out_.print(head);
    }
    for (const PortFound& port : ports) {
        anyOpened = anyOpened || port.find.found || !isPortProblem(port.find.tried.failure.error);
        if (!port.find.found) {
            silent.push_back(port.find.tried);
            continue;
        }
        ++found;
        CtlEvent event;
        event.text = tableLine(&port, language_);
        event.json.add("event", "controller").add("com", port.comNo).add("device", port.device)
            .add("line", rawNetworkPort(port.comNo, {}) ? ServersLine : port.find.place.lineSetting)
            .add("lineIndex", port.find.place.lineIndex)
            .add("id", port.find.controllerId).add("identified", port.identity.identified);
        if (port.identity.haveVersion) event.json.add("model", port.identity.model).add("version", port.identity.version);
        if (port.identity.haveSerial) event.json.add("serial", port.identity.serial);
        if (port.identity.identified) event.json.add("clock", port.identity.clock);
        else event.json.add("error", linkErrorName(port.identity.failure.error)).add("reason", reason(port.identity.failure));
        out_.print(event);
    }
    if (out_.json()) {
        for (const ops::PortTry& port : silent) printPortTry(port);
    } else if (!silent.empty() || stopped) {
        CtlEvent summary;
        ScanSummaryFacts facts;
        facts.ports = silent;
        facts.stopped = stopped;
        facts.beyondReach = portsBeyondReach(ComPortMap(configDir_).view(DiscoveryDetail::Names).devices);
        if (options_.lineIndex) {
            facts.limit = SettingLimit::LineOption;
            facts.onlySetting = LineSettings[*options_.lineIndex];
        }
        summary.text = scanSummaryText(facts, language_).toStdString();
        out_.print(summary);
    }
    CtlEvent result;
    result.text =
        ctlText(found == 1 ? CtlText::ControllerFound : CtlText::ControllersFound, language_, {std::to_string(found)});
    result.json.add("event", "discover").add("success", found > 0).add("found", found);
    if (stopped) result.json.add("error", linkErrorName(LinkError::Stopped)).add("signal", stop.signalName());
    out_.print(result);

    if (stopped) out_.problem(ctlText(CtlText::DiscoverStopped, language_, {stop.signalName()}));
    if (found > 0) return CtlStatus::Success;
    if (anyOpened || stopped) return CtlStatus::ControllerFailed;
    if (std::all_of(silent.begin(), silent.end(),
                    [](const ops::PortTry& port) { return port.failure.error == LinkError::NoSuchPort; }))
        out_.problem(noPortToScanText(configDir_, language_));
    return CtlStatus::PortProblem;
}

std::vector<PortSurveyed> Discover::portsToSurvey(std::vector<DeviceOpener>& openers) const {
    // The COM map resolved once, before the threads, as for discover without --ids.
    ComPortMap map(configDir_);
    const PortReport mapped = portReport(map, false);
    std::vector<PortSurveyed> ports;
    const auto add = [&](const CtlPlace& place) {
        PortSurveyed port;
        port.comNo = place.comNo;
        port.onlySetting = place.lineIndex.value_or(options_.lineIndex.value_or(-1));
        if (place.comNo > 0) {
            port.device = mappedDevice(mapped, place.comNo);
            openers.push_back(mappedPortOpener(mapped, place.comNo));
        } else {
            port.device = place.device;
            openers.push_back(deviceOpener(place.device));
        }
        port.lineIsServers = rawNetworkPort(port.comNo, place.device);
        ports.push_back(port);
    };
    if (!options_.places.empty()) {
        for (const CtlPlace& place : options_.places) add(place);
    } else {
        for (int comNo = FirstComNumber; comNo <= LastComNumber; ++comNo) add(CtlPlace{comNo, {}, {}, {}});
    }
    return ports;
}

CtlStatus Discover::survey() {
    const std::string& siteFile = options_.writeSite;
    // A file that would not be replaced is said before half a minute of survey.
    if (!siteFile.empty() && !options_.force && base::readWholeFile(siteFile).status.error != base::FileError::Missing) {
        out_.problem(ctlText(CtlText::SiteExists, language_, {siteFile}));
        return CtlStatus::PortProblem;
    }
    std::vector<DeviceOpener> openers;
    std::vector<PortSurveyed> ports = portsToSurvey(openers);

    StopSignals stop;
    PlaceWork work;
    work.count = ports.size();
    work.opener = [&openers](std::size_t index) { return openers[index]; };
    if (trace_.wanted()) work.trace = [this](const TraceEvent& event) { trace_.write(event); };
    work.work = [this, &ports, &stop](std::size_t index, Link& link, const Post& post) {
        PortSurveyed port = ports[index];   // a copy: the thread writes nothing shared
        if (port.device.empty()) {
            port.survey.comNo = port.comNo;
            port.survey.tried.comNo = port.comNo;
            port.survey.tried.failure.error = LinkError::NoSuchPort;
        } else {
            SurveyProgress observer(stop, port.name(), language_, [this, post](std::string text) {
                post([this, text = std::move(text)] { out_.progress(text); });
            });
            port.survey = ops::surveyPort(link, port.comNo, options_.surveyIds, port.onlySetting, observer);
        }
        post([&ports, index, port] { ports[index] = port; });
    };
    runOnPlaces(work);

    // The controllers, a row each; then what collided; then why the others gave nothing.
    const bool stopped = stop.requested();
    std::vector<ops::PortTry> silentPorts;
    std::vector<const PortSurveyed*> silentDevices;
    std::vector<SitePlace> found;
    bool anyOpened = false;
    if (!out_.json()) {
        CtlEvent head;
        head.text = tableLine(nullptr, language_);
        out_.print(head);
    }
    for (const PortSurveyed& port : ports) {
        const ops::Survey& survey = port.survey;
        anyOpened = anyOpened || survey.find != ops::FindAnswer::None || !isPortProblem(survey.tried.failure.error);
        for (const ops::SurveyedController& controller : survey.controllers) {
            printSurveyed(port, controller);
            const ops::Identity& identity = controller.identity;
            found.push_back(SitePlace{foundName(addressOf(port, controller)), addressOf(port, controller),
                                      foundNote(identity.model, identity.version, identity.serial)});
        }
        if (survey.find == ops::FindAnswer::None) {
            if (port.comNo > 0) silentPorts.push_back(survey.tried);
            else silentDevices.push_back(&port);
        }
    }
    for (const PortSurveyed& port : ports) {
        const ops::Survey& survey = port.survey;
        const auto collision = [&](const std::string& id) {
            CtlEvent event;
            event.text = id.empty() ? ctlText(CtlText::FindCollided, language_, {port.name(), survey.place.lineSetting})
                                    : ctlText(CtlText::IdCollided, language_, {port.name(), id});
            event.json.add("event", "collision");
            if (port.comNo > 0) event.json.add("com", port.comNo);
            event.json.add("device", port.device).add("line", port.lineIsServers ? ServersLine : survey.place.lineSetting);
            if (!id.empty()) event.json.add("id", id);
            out_.print(event);
        };
        if (survey.find == ops::FindAnswer::Colliding) collision({});
        for (const std::string& id : survey.collidingIds) collision(id);
    }
    if (out_.json()) {
        for (const ops::PortTry& port : silentPorts) printPortTry(port);
    } else if (!silentPorts.empty() || stopped) {
        CtlEvent summary;
        ScanSummaryFacts facts;
        facts.ports = silentPorts;
        facts.stopped = stopped;
        if (options_.places.empty())
            facts.beyondReach = portsBeyondReach(ComPortMap(configDir_).view(DiscoveryDetail::Names).devices);
        if (options_.lineIndex) {
            facts.limit = SettingLimit::LineOption;
            facts.onlySetting = LineSettings[*options_.lineIndex];
        }
        summary.text = scanSummaryText(facts, language_).toStdString();
        out_.print(summary);
    }
    for (const PortSurveyed* port : silentDevices) {
        LinkFailure tried = port->survey.tried.failure;
        if (out_.json()) {
            CtlEvent event;
            event.json.add("event", "port").add("device", port->device)
                .add("error", tried.failed() ? linkErrorName(tried.error) : "no-controller")
                .add("reason", reason(tried));
            out_.print(event);
        } else {
            out_.problem(port->device + ": " +
                         (tried.failed() ? reason(tried) : ctlText(CtlText::NothingAnswered, language_)));
        }
    }
    const int count = static_cast<int>(found.size());
    CtlEvent result;
    result.text =
        ctlText(count == 1 ? CtlText::ControllerFound : CtlText::ControllersFound, language_, {std::to_string(count)});
    result.json.add("event", "discover").add("success", count > 0).add("found", count);
    if (stopped) result.json.add("error", linkErrorName(LinkError::Stopped)).add("signal", stop.signalName());
    out_.print(result);
    if (stopped) out_.problem(ctlText(CtlText::DiscoverStopped, language_, {stop.signalName()}));

    CtlStatus status = CtlStatus::Success;
    if (count == 0) {
        status = anyOpened || stopped ? CtlStatus::ControllerFailed : CtlStatus::PortProblem;
        if (!anyOpened && !stopped && options_.places.empty()) out_.problem(noPortToScanText(configDir_, language_));
    }
    if (!siteFile.empty()) status = worse(status, writeSite(found, stopped));
    return status;
}

void Discover::printSurveyed(const PortSurveyed& port, const ops::SurveyedController& controller) {
    PortFound row;
    row.comNo = port.comNo;
    row.device = port.device;
    row.find.place = controller.place;
    row.find.controllerId = controller.id;
    row.identity = controller.identity;
    const ops::Identity& identity = controller.identity;
    CtlEvent event;
    event.text = tableLine(&row, language_);
    if (port.comNo > 0) event.json.add("event", "controller").add("com", port.comNo);
    else event.json.add("event", "controller");
    event.json.add("device", port.device)
        .add("line", port.lineIsServers ? ServersLine : controller.place.lineSetting)
        .add("lineIndex", controller.place.lineIndex)
        .add("id", controller.id)
        .add("place", placeText(addressOf(port, controller)))
        .add("inRange", controller.inRange)
        .add("identified", identity.identified);
    if (identity.haveVersion) event.json.add("model", identity.model).add("version", identity.version);
    if (identity.haveSerial) event.json.add("serial", identity.serial);
    if (identity.identified) event.json.add("clock", identity.clock);
    else event.json.add("error", linkErrorName(identity.failure.error)).add("reason", reason(identity.failure));
    out_.print(event);
}

CtlStatus Discover::writeSite(const std::vector<SitePlace>& places, bool stopped) {
    const std::string& file = options_.writeSite;
    // A survey cut short, or one that found nothing, would leave a site
    // file that says less than the building has.
    if (stopped || places.empty()) {
        out_.problem(ctlText(stopped ? CtlText::SiteStopped : CtlText::SiteNothingFound, language_, {file}));
        return CtlStatus::ControllerFailed;
    }
    const SiteWrite written = writeSiteFile(file, places, options_.force);
    if (written.error == SiteWriteError::Exists) {
        out_.problem(ctlText(CtlText::SiteExists, language_, {file}));
        return CtlStatus::PortProblem;
    }
    if (!written.ok()) {
        out_.problem(ctlText(CtlText::SiteNotWritable, language_, {file, written.fileStatus.reason}));
        return CtlStatus::PortProblem;
    }
    const int count = static_cast<int>(places.size());
    CtlEvent event;
    event.text = ctlText(count == 1 ? CtlText::SitePlaceWritten : CtlText::SitePlacesWritten, language_,
                         {std::to_string(count), file});
    event.json.add("event", "site").add("success", true).add("count", count).add("file", file);
    out_.print(event);
    return CtlStatus::Success;
}

namespace verbs {

const Verb& discover() {
    static const VerbOf<Discover> verb({"discover", "",
                                        "every controller on every COM number at once, at every\n"
                                        "line setting (or --line); saves nothing. With --ids,\n"
                                        "several controllers on one line, each by its ID; with\n"
                                        "--site, each place of the file: found, silent or changed",
                                        CtlReach::EveryPort, {"--ids", "--write-site", "--force", "--site"}});
    return verb;
}

}  // namespace verbs
