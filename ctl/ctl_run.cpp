#include "ctl/ctl_run.h"

#include <cstdio>

#include "base/line_settings.h"
#include "ctl/stop_signals.h"
#include "i18n/catalogue.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ports/com_map.h"
#include "ports/port_report.h"
#include "ports/port_resolver.h"
#include "qx_version.h"
#include "store/program_backend.h"
#include "trace/trace_format.h"
#include "transport/network_url.h"

namespace {

std::string clockText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

// The settings as the window loads them: values that cannot be read keep
// their defaults.
store::StoredSettings loadStoredSettings(const std::string& configDir) {
    const auto backend = store::programSettingsBackend(configDir);
    return store::loadSettings(*backend).settings;
}

// Finds that run to their end: the commands on one place hold no stop.
class NoStop final : public ops::FindObserver {};

// A line per event for one of several places: the lines after the first
// joined to it, each label with one space after it.
std::string oneLine(const std::string& text) {
    std::string line;
    std::size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        part.erase(0, part.find_first_not_of(' '));
        std::string packed;
        for (char c : part)
            if (c != ' ' || packed.empty() || packed.back() != ' ') packed += c;
        if (!packed.empty()) line += (first ? "" : ", ") + packed;
        start = end + 1;
    }
    return line;
}

}  // namespace

CtlStatus worse(CtlStatus a, CtlStatus b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

std::string noPortToScanText(const std::string& configDir, int language) {
    if (manualMapIsEmpty(configDir)) return emptyMapText(configDir, language);
    return noNumberedPortText(language).toStdString();
}

std::string findProgressText(int comNo, int settingNo, int language) {
    return scanProgressText(comNo, settingNo, language).toStdString() + " (" + LineSettings[settingNo - 1] + ")";
}

std::string placeText(const ops::Place& place, const std::string& device) {
    return (device.empty() ? "COM" + std::to_string(place.comNo) : device) + " " + place.lineSetting;
}

void addIdentity(CtlEvent& event, const ops::Identity& identity, int language) {
    if (identity.haveVersion) {
        event.json.add("model", identity.model).add("version", identity.version);
        event.text += ctlFieldLine(CtlField::Model, identity.model, language) +
                      ctlFieldLine(CtlField::Version, identity.version, language);
    }
    if (identity.haveSerial) {
        event.json.add("serial", identity.serial);
        event.text += ctlFieldLine(CtlField::Serial, identity.serial, language);
    }
    if (identity.identified) {
        event.json.add("clock", identity.clock);
        event.text += ctlFieldLine(CtlField::Clock, identity.clock, language);
    }
}

bool StopObserver::stopRequested() { return stop_.requested(); }

CtlRun::CtlRun(const CtlOptions& options, std::string configDir, CtlOutput& output)
    : options_(options),
      configDir_(std::move(configDir)),
      out_(output),
      settings_(loadStoredSettings(configDir_)),
      language_(options.language.value_or(settings_.languageNo())),
      trace_(std::string("qx530ctl ") + QX_VERSION) {
    link_.setTraceHook(trace_.hook());
    // COM numbers mean what they mean in the configuration folder this run was given.
    link_.setOpener(PortResolver(configDir_).opener());
}

CtlStatus CtlRun::run() {
    const CtlCommandSpec& command = *options_.command;
    // An export of the records reads the journal and talks to no controller.
    if (!options_.exportFile.empty() && command.run == &CtlRun::records) return exportRecords();
    const bool placed = command.reach == CtlReach::Places || command.reach == CtlReach::OnePlace;
    std::vector<Where> at = placed ? places() : std::vector<Where>{Where{}};
    if (at.empty()) {
        out_.problem(ctlText(CtlText::NoPlaceSaved, language_, {command.name}));
        return CtlStatus::Usage;
    }
    if (options_.trace) {
        const std::string file = options_.traceFile.empty() ? defaultTraceFile(configDir_) : options_.traceFile;
        if (const auto reason = trace_.openFile(file)) {
            out_.problem(ctlText(CtlText::TraceNotWritable, language_, {file, *reason}));
            return CtlStatus::Usage;
        }
    }
    if (at.size() > 1) return runOnSeveral(command, std::move(at));
    if (!at.front().device.empty()) link_.setOpener(deviceOpener(at.front().device));
    PlaceTask task{link_, at.front(), [](const Report& report) { report(); }};
    // The whole command over one network connection: the find of the ID and
    // the operation, the auto test's steps.
    const ConnectionHold hold(link_);
    return (this->*command.run)(task);
}

std::vector<Where> CtlRun::places() const {
    const auto placeAt = [this](int comNo, std::string device, const std::optional<int>& ownLine) {
        Where at;
        at.place.comNo = comNo;
        at.device = std::move(device);
        if (const std::optional<int> line = ownLine ? ownLine : options_.lineIndex) {
            at.place.lineIndex = *line;
            at.place.lineSetting = LineSettings[*line];
        } else {
            // As the window opens the port: with the stored text.
            at.place.lineIndex = settings_.scanBaudRateNo;
            at.place.lineSetting = settings_.scanBaudRate;
        }
        at.lineIsServers = rawNetworkPort(at.place.comNo, at.device);
        return at;
    };
    std::vector<Where> at;
    for (const CtlPlace& place : options_.places) at.push_back(placeAt(place.comNo, place.device, place.lineIndex));
    if (at.empty() && settings_.scanCommNo > 0) at.push_back(placeAt(settings_.scanCommNo, {}, std::nullopt));
    return at;
}

CtlStatus CtlRun::runOnSeveral(const CtlCommandSpec& command, std::vector<Where> places) {
    // The COM map is resolved here, once: a thread opening its port neither
    // looks at the system again nor writes com-numbers.
    std::vector<DeviceOpener> openers;
    {
        ComPortMap map(configDir_);
        const PortReport mapped = portReport(map, false);
        for (Where& at : places) {
            at.several = true;
            openers.push_back(at.device.empty() ? mappedPortOpener(mapped, at.place.comNo) : deviceOpener(at.device));
        }
    }
    std::vector<CtlStatus> statuses(places.size(), CtlStatus::Success);
    PlaceWork work;
    work.count = places.size();
    work.opener = [&openers](std::size_t index) { return openers[index]; };
    work.trace = [this](const TraceEvent& event) { trace_.write(event); };
    work.work = [&](std::size_t index, Link& link, const Post& post) {
        PlaceTask task{link, places[index], post};
        const ConnectionHold hold(link);
        const CtlStatus status = (this->*command.run)(task);
        post([&statuses, index, status] { statuses[index] = status; });
    };
    runOnPlaces(work);
    // Every place ran to its end; the run is as bad as its worst.
    CtlStatus status = CtlStatus::Success;
    for (CtlStatus each : statuses) status = worse(status, each);
    return status;
}

std::optional<std::string> CtlRun::controllerId(PlaceTask& at, LinkFailure& failure) {
    if (options_.id) return *options_.id;
    // What the scan asks at the place it remembers.
    NoStop observer;
    const ops::PlaceFind find = ops::findAtPlace(at.link, at.where.place, observer);
    failure = find.failure;
    if (!find.found) return std::nullopt;
    return find.controllerId;
}

std::optional<std::string> CtlRun::controllerIdOrReport(PlaceTask& at, const char* name, Message error,
                                                        CtlStatus& status) {
    LinkFailure failure;
    auto id = controllerId(at, failure);
    if (!id) {
        const Where where = at.where;
        report(at, [this, name, error, where, failure] {
            return resultEvent(name, false, message(error), where, failure);
        });
        status = failed(at, failure);
    }
    return id;
}

void CtlRun::report(const PlaceTask& at, std::function<CtlEvent()> make) {
    at.deliver([this, where = at.where, make = std::move(make)] { print(where, make()); });
}

void CtlRun::print(const Where& at, CtlEvent event) {
    if (at.several && !out_.json()) event.text = at.name() + ": " + oneLine(event.text);
    out_.print(event);
}

std::string CtlRun::message(Message which) const {
    QString text = catalogueText(messageNo(which), language_);
    if (text.isEmpty()) text = catalogueText(messageNo(which), 0);
    return text.toStdString();
}

CtlEvent CtlRun::resultEvent(const char* name, bool success, const std::string& text, const Where& at,
                             const LinkFailure& failure) const {
    CtlEvent event;
    event.text = text;
    event.json.add("event", name).add("success", success).add("message", text);
    if (at.device.empty()) event.json.add("com", at.place.comNo);
    else event.json.add("device", at.device);
    event.json.add("line", at.lineIsServers ? ServersLine : at.place.lineSetting);
    if (!success && failure.failed()) {
        event.json.add("error", linkErrorName(failure.error)).add("reason", reason(failure));
    }
    return event;
}

CtlEvent CtlRun::resultEvent(const char* name, const ops::Outcome& outcome, const Where& at) const {
    return resultEvent(name, outcome.success, message(outcome.message), at, outcome.failure);
}

// A COM number where no controller was found, as one JSON "port" event.
void CtlRun::printPortTry(const ops::PortTry& port) {
    LinkFailure tried = port.failure;
    tried.comNo = port.comNo;
    CtlEvent event;
    event.json.add("event", "port").add("com", port.comNo)
        .add("error", tried.failed() ? linkErrorName(tried.error) : "no-controller")
        .add("reason", reason(tried));
    out_.print(event);
}

std::string CtlRun::reason(const LinkFailure& failure) const {
    return reasonText(failure, language_).toStdString();
}

std::string CtlRun::nowTalksAtText(const std::string& line, bool moved) const {
    return "\n  " + ctlText(CtlText::NowTalksAt, language_, {line}) +
           (moved ? ctlText(CtlText::RunScanToSave, language_) : std::string());
}

CtlStatus CtlRun::failed(const PlaceTask& at, const LinkFailure& failure) {
    // The reason with what to do about it: the group to join, the program to
    // close. One of several places is named unless the reason names it.
    at.deliver([this, where = at.where, failure] {
        std::string text = failure.failed() ? reason(failure) : ctlText(CtlText::NotAsExpected, language_);
        if (where.several && text.rfind(where.name(), 0) != 0) text = where.name() + ": " + text;
        out_.problem(text);
    });
    if (!failure.failed()) return CtlStatus::ControllerFailed;
    return isPortProblem(failure.error) ? CtlStatus::PortProblem : CtlStatus::ControllerFailed;
}

CtlStatus CtlRun::outcomeReport(PlaceTask& at, const char* name, const ops::Outcome& outcome,
                                std::function<void(CtlEvent&)> detail) {
    const Where where = at.where;
    report(at, [this, name, outcome, where, detail = std::move(detail)] {
        CtlEvent event = resultEvent(name, outcome, where);
        if (detail) detail(event);
        return event;
    });
    return outcome.success ? CtlStatus::Success : failed(at, outcome.failure);
}

CtlStatus CtlRun::scan(PlaceTask& at) {
    ops::FindInputs inputs;
    inputs.remembered.comNo = settings_.scanCommNo;
    inputs.remembered.lineSetting = settings_.scanBaudRate;
    inputs.remembered.lineIndex = settings_.scanBaudRateNo;
    if (options_.lineIndex) {
        // Only this setting, on every port (the window's lock).
        inputs.lockSetting = true;
        inputs.remembered.lineIndex = *options_.lineIndex;
        inputs.remembered.lineSetting = LineSettings[*options_.lineIndex];
    }
    StopSignals stop;
    StopObserver stopAndProgress(stop, [this](int comNo, int settingNo) {
        out_.progress(findProgressText(comNo, settingNo, language_));
    });
    // The place to save is stored as soon as the find has it, before the
    // identification.
    bool saved = false;
    struct ScanView final : ops::ScanObserver {
        StopObserver& find;
        std::function<void(const ops::Scan&)> foundHere;
        ScanView(StopObserver& findObserver, std::function<void(const ops::Scan&)> onFound)
            : find(findObserver), foundHere(std::move(onFound)) {}
        void progress(int comNo, int settingNo) override { find.progress(comNo, settingNo); }
        bool stopRequested() override { return find.stopRequested(); }
        void found(const ops::Scan& scan) override { foundHere(scan); }
    } observer(stopAndProgress, [this, &saved](const ops::Scan& scan) {
        if (!scan.placeToSave) return;
        store::StoredSettings place = settings_;
        place.scanCommNo = scan.placeToSave->comNo;
        place.scanBaudRate = scan.placeToSave->lineSetting;
        place.scanBaudRateNo = scan.placeToSave->lineIndex;
        const auto backend = store::programSettingsBackend(configDir_);
        const store::Status status = store::saveScanSettings(*backend, place);
        saved = status.ok();
        if (!saved) out_.problem(ctlText(CtlText::PlaceNotSaved, language_, {status.failure().reason}));
    });
    const ops::Scan scan = ops::scanController(at.link, inputs, observer);
    const ops::FindResult& found = scan.find;

    if (!found.found) {
        bool anyOpened = false;
        for (const ops::PortTry& port : found.ports) {
            anyOpened = anyOpened || !isPortProblem(port.failure.error);
            if (out_.json()) printPortTry(port);
        }
        if (!out_.json()) {
            // What happened at each COM number, as the window lists it.
            CtlEvent summary;
            ScanSummaryFacts facts;
            facts.ports = found.ports;
            facts.stopped = found.stopped;
            facts.beyondReach = portsBeyondReach(ComPortMap(configDir_).view(DiscoveryDetail::Names).devices);
            if (options_.lineIndex) {
                facts.limit = SettingLimit::LineOption;
                facts.onlySetting = LineSettings[*options_.lineIndex];
            }
            summary.text = scanSummaryText(facts, language_).toStdString();
            out_.print(summary);
        }
        CtlEvent result;
        result.text = message(Message::NotFound);
        result.json.add("event", "scan").add("success", false).add("message", result.text);
        if (found.stopped) result.json.add("error", linkErrorName(LinkError::Stopped));
        out_.print(result);
        if (found.stopped) {
            out_.problem(ctlText(CtlText::ScanStopped, language_, {stop.signalName()}));
            return CtlStatus::ControllerFailed;
        }
        if (anyOpened) {
            out_.problem(ctlText(CtlText::NothingAnswered, language_));
            return CtlStatus::ControllerFailed;
        }
        // Not one port could be opened: say why for every port that exists.
        bool told = false;
        for (const ops::PortTry& port : found.ports) {
            if (port.failure.error == LinkError::NoSuchPort) continue;
            out_.problem(reason(port.failure));
            told = true;
        }
        if (!told) out_.problem(noPortToScanText(configDir_, language_));
        return CtlStatus::PortProblem;
    }

    const ops::Identity& identity = scan.identity;
    const std::string suffix = " : #" + std::to_string(found.place.comNo) + ")";
    const std::string text = message(identity.identified ? Message::InfoOk : Message::InfoError) + suffix;
    Where where{found.place, {}, false};
    where.lineIsServers = rawNetworkPort(found.place.comNo, {});
    CtlEvent event = resultEvent("scan", identity.identified, text, where, identity.failure);
    event.json.add("lineIndex", found.place.lineIndex).add("id", found.controllerId).add("saved", saved);
    event.text += ctlFieldLine(CtlField::Port, placeText(found.place, {}), language_) +
                  ctlFieldLine(CtlField::Id, found.controllerId, language_);
    addIdentity(event, identity, language_);
    out_.print(event);
    return identity.identified ? CtlStatus::Success : failed(at, identity.failure);
}

CtlStatus CtlRun::info(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "info", Message::NotFound, refused);
    if (!id) return refused;
    const ops::Identity identity = ops::identifyController(at.link, at.where.place, *id);
    report(at, [this, where = at.where, identity, id = *id] {
        const std::string portNo = where.device.empty() ? std::to_string(where.place.comNo) : where.device;
        const std::string text =
            message(identity.identified ? Message::InfoOk : Message::InfoError) + " : #" + portNo + ")";
        CtlEvent event = resultEvent("info", identity.identified, text, where, identity.failure);
        event.json.add("id", id);
        event.text += ctlFieldLine(CtlField::Port, placeText(where.place, where.device), language_) +
                      ctlFieldLine(CtlField::Id, id, language_);
        addIdentity(event, identity, language_);
        return event;
    });
    return identity.identified ? CtlStatus::Success : failed(at, identity.failure);
}

CtlStatus CtlRun::setClock(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "set-clock", Message::SetDateTimeError, refused);
    if (!id) return refused;
    // The time sent is the one of the last attempt.
    std::tm sent{};
    const ops::TimeSource source = [&]() {
        sent = options_.clock ? *options_.clock : ops::localTimeNow();
        return sent;
    };
    const ops::Outcome outcome = ops::setDateTime(at.link, at.where.place, *id, source);
    return outcomeReport(at, "set-clock", outcome, [clock = clockText(sent), this](CtlEvent& event) {
        event.json.add("clock", clock);
        event.text += ctlFieldLine(CtlField::Clock, clock, language_);
    });
}

CtlStatus CtlRun::alarm(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "alarm", Message::SetAlarmError, refused);
    if (!id) return refused;
    const int kind = options_.alarmKind;
    const ops::Outcome outcome = ops::triggerAlarm(at.link, at.where.place, *id, kind);
    return outcomeReport(at, "alarm", outcome, [kind, this](CtlEvent& event) {
        event.json.add("kind", kind).add("kindName", AlarmKindNames[kind]);
        event.text += ctlFieldLine(CtlField::Kind, AlarmKindNames[kind], language_);
    });
}

CtlStatus CtlRun::card(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "card", Message::AddReaderCardError, refused);
    if (!id) return refused;
    const std::string cardId = options_.cardId;
    const ops::Outcome outcome = ops::addReaderAndCard(at.link, at.where.place, *id, cardId);
    return outcomeReport(at, "card", outcome, [cardId, this](CtlEvent& event) {
        event.json.add("card", cardId);
        event.text += ctlFieldLine(CtlField::Card, cardId, language_);
    });
}

CtlStatus CtlRun::factoryDefault(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "factory-default", Message::SetFactoryDefaultError, refused);
    if (!id) return refused;
    // As the window: the clock first, whatever becomes of it, then the series.
    ops::FactoryHooks hooks;
    hooks.dateSet = [&](const ops::Outcome& clock) {
        report(at, [this, clock, where = at.where] { return resultEvent("set-clock", clock, where); });
    };
    const ops::Outcome outcome = ops::factoryDefault(at.link, at.where.place, *id, hooks);
    const bool moved = at.where.place.lineIndex != DefaultLineSettingIndex;
    return outcomeReport(at, "factory-default", outcome, [success = outcome.success, moved, this](CtlEvent& event) {
        if (!success) return;
        // Only a scan stores a place; say where the controller talks now.
        event.json.add("newLine", LineSettings[DefaultLineSettingIndex]);
        event.text += nowTalksAtText(LineSettings[DefaultLineSettingIndex], moved);
    });
}

std::optional<NetworkUrl> CtlRun::networkUrl(int comNo, const std::string& device) const {
    if (!device.empty()) return parseNetworkUrl(device).url;
    return PortResolver(configDir_).networkPort(comNo);
}

bool CtlRun::rawNetworkPort(int comNo, const std::string& device) const {
    const std::optional<NetworkUrl> url = networkUrl(comNo, device);
    return url && url->scheme == NetworkScheme::Raw;
}

CtlStatus CtlRun::lineSetting(PlaceTask& at) {
    if (at.where.lineIsServers) {
        // Nothing is sent, not even the find of the ID: the controller would
        // change its setting and the device server would not.
        LinkFailure fixed;
        fixed.error = LinkError::LineSettingRefused;
        fixed.lineSettingIsServers = true;
        fixed.comNo = at.where.device.empty() ? at.where.place.comNo : 0;
        fixed.device = networkUrl(at.where.place.comNo, at.where.device)->text();
        ops::Outcome outcome;
        outcome.message = Message::SetModuleBaudRateError;
        outcome.failure = fixed;
        return outcomeReport(at, "line-setting", outcome, {});
    }
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "line-setting", Message::SetModuleBaudRateError, refused);
    if (!id) return refused;
    const int setting = options_.lineSetting;
    const ops::Outcome outcome = ops::setLineSetting(at.link, at.where.place, *id, setting);
    const bool moved = at.where.place.lineIndex != setting;
    return outcomeReport(at, "line-setting", outcome, [success = outcome.success, setting, moved, this](CtlEvent& event) {
        event.json.add("newLine", LineSettings[setting]);
        if (success) event.text += nowTalksAtText(LineSettings[setting], moved);
    });
}

CtlStatus CtlRun::send(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "send", Message::TestCommandError, refused);
    if (!id) return refused;
    const std::string request = *id + options_.text;
    const ops::Outcome outcome = ops::sendConsoleCommand(at.link, at.where.place, *id, options_.text);
    return outcomeReport(at, "send", outcome, [request, frame = outcome.frame, this](CtlEvent& event) {
        event.json.add("request", request);
        event.text += ctlFieldLine(CtlField::Request, visibleText(request), language_);
        if (frame.empty()) return;
        // Shown visibly: a frame holds control characters and whatever bytes the controller sent.
        event.json.add("reply", visibleText(frame))
            .add("replyHex", hexText(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
        event.text += ctlFieldLine(CtlField::Reply, visibleText(frame), language_);
    });
}
