#include "ctl/ctl_run.h"

#include <cstdio>

#include "ctl/device_opener.h"
#include "ctl/stop_signals.h"
#include "i18n/catalogue.h"
#include "i18n/reasons.h"
#include "link/line_settings.h"
#include "link/trace_format.h"
#include "qx_version.h"
#include "store/program_backend.h"

namespace {

std::string clockText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

// "COM3 19200,e,8,1" or "/dev/ttyUSB0 19200,e,8,1".
std::string placeText(const ops::Place& place, const std::string& device) {
    return (device.empty() ? "COM" + std::to_string(place.comNo) : device) + " " + place.lineSetting;
}

// The settings as the window loads them: values that cannot be read keep
// their defaults.
store::StoredSettings loadStoredSettings(const std::string& configDir) {
    const auto backend = store::programSettingsBackend(configDir);
    return store::loadSettings(*backend).settings;
}

// What the identification read: model and version, serial number, clock.
void addIdentity(CtlEvent& event, const ops::Identity& identity) {
    if (identity.haveVersion) {
        event.json.add("model", identity.model).add("version", identity.version);
        event.text += "\n  model:    " + identity.model + "\n  version:  " + identity.version;
    }
    if (identity.haveSerial) {
        event.json.add("serial", identity.serial);
        event.text += "\n  serial:   " + identity.serial;
    }
    if (identity.identified) {
        event.json.add("clock", identity.clock);
        event.text += "\n  clock:    " + identity.clock;
    }
}

// Finds that run to their end: the commands on one place hold no stop.
class NoStop final : public ops::FindObserver {};

class ScanObserver final : public ops::FindObserver {
public:
    explicit ScanObserver(const StopSignals& stop) : stop_(stop) {}
    bool stopRequested() override { return stop_.requested(); }

private:
    const StopSignals& stop_;
};

}  // namespace

CtlRun::CtlRun(const CtlOptions& options, std::string configDir, CtlOutput& output)
    : options_(options),
      configDir_(std::move(configDir)),
      out_(output),
      settings_(loadStoredSettings(configDir_)),
      language_(options.language.value_or(settings_.languageNo())),
      trace_(std::string("qx530ctl ") + QX_VERSION) {
    link_.setTraceHook(trace_.hook());
    if (!options_.device.empty()) {
        const std::string device = options_.device;
        link_.setOpener([device](int, const std::string& lineSetting) { return openSerialDevice(device, lineSetting); });
    }
}

CtlStatus CtlRun::run() {
    const CtlCommandSpec& command = *options_.command;
    const std::optional<ops::Place> at = place();
    if (command.reach == CtlReach::Place && !at) {
        out_.problem(std::string(command.name) +
                     ": no controller place saved yet; run scan first, or give --port N or --device PATH");
        return CtlStatus::Usage;
    }
    if (options_.trace) {
        const std::string file = options_.traceFile.empty() ? defaultTraceFile(configDir_) : options_.traceFile;
        if (const auto reason = trace_.openFile(file)) {
            out_.problem("--trace: cannot write " + file + ": " + *reason);
            return CtlStatus::Usage;
        }
    }
    return (this->*command.run)(command.reach == CtlReach::Place ? *at : ops::Place{});
}

std::optional<ops::Place> CtlRun::place() const {
    ops::Place at;
    at.comNo = options_.comNo > 0 ? options_.comNo : settings_.scanCommNo;
    if (options_.device.empty() && at.comNo <= 0) return std::nullopt;
    if (!options_.device.empty()) at.comNo = 0;
    if (options_.lineIndex) {
        at.lineIndex = *options_.lineIndex;
        at.lineSetting = LineSettings[at.lineIndex];
    } else {
        // As the window opens the port: with the stored text.
        at.lineIndex = settings_.scanBaudRateNo;
        at.lineSetting = settings_.scanBaudRate;
    }
    return at;
}

std::optional<std::string> CtlRun::controllerId(const ops::Place& place, LinkFailure& failure) {
    if (options_.id) return *options_.id;
    // What the scan asks at the place it remembers.
    NoStop observer;
    const ops::PlaceFind find = ops::findAtPlace(link_, place, observer);
    failure = find.failure;
    if (!find.found) return std::nullopt;
    return find.controllerId;
}

std::string CtlRun::message(Message which) const {
    QString text = catalogueText(messageNo(which), language_);
    if (text.isEmpty()) text = catalogueText(messageNo(which), 0);
    return text.toStdString();
}

CtlEvent CtlRun::resultEvent(const char* name, bool success, const std::string& text, const ops::Place& place,
                             const LinkFailure& failure) const {
    CtlEvent event;
    event.text = text;
    event.json.add("event", name).add("success", success).add("message", text);
    if (options_.device.empty()) event.json.add("com", place.comNo);
    else event.json.add("device", options_.device);
    event.json.add("line", place.lineSetting);
    if (!success && failure.failed()) {
        event.json.add("error", linkErrorName(failure.error)).add("reason", reason(failure));
    }
    return event;
}

CtlEvent CtlRun::resultEvent(const char* name, const ops::Outcome& outcome, const ops::Place& place) const {
    return resultEvent(name, outcome.success, message(outcome.message), place, outcome.failure);
}

std::string CtlRun::reason(const LinkFailure& failure) const {
    return reasonText(failure, language_).toStdString();
}

CtlStatus CtlRun::failed(const LinkFailure& failure) {
    if (!failure.failed()) {
        out_.problem("the controller did not answer as expected");
        return CtlStatus::ControllerFailed;
    }
    // The reason with what to do about it: the group to join, the program to close.
    out_.problem(reason(failure));
    return isPortProblem(failure.error) ? CtlStatus::PortProblem : CtlStatus::ControllerFailed;
}

CtlStatus CtlRun::scan(const ops::Place& /*unused*/) {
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
    ScanObserver observer(stop);
    const ops::FindResult found = ops::findController(link_, inputs, observer);

    if (!found.found) {
        bool anyOpened = false;
        for (const ops::PortTry& port : found.ports) {
            anyOpened = anyOpened || !isPortProblem(port.failure.error);
            if (!out_.json()) continue;
            LinkFailure tried = port.failure;
            tried.comNo = port.comNo;
            CtlEvent event;
            event.json.add("event", "port").add("com", port.comNo)
                .add("error", tried.failed() ? linkErrorName(tried.error) : "no-controller")
                .add("reason", reason(tried));
            out_.print(event);
        }
        if (!out_.json()) {
            // What happened at each COM number, as the window lists it.
            CtlEvent summary;
            summary.text = scanSummaryText(found.ports, found.stopped, language_).toStdString();
            out_.print(summary);
        }
        CtlEvent result;
        result.text = message(Message::NotFound);
        result.json.add("event", "scan").add("success", false).add("message", result.text);
        if (found.stopped) result.json.add("error", linkErrorName(LinkError::Stopped));
        out_.print(result);
        if (found.stopped) {
            out_.problem(std::string("scan stopped by ") + stop.signalName());
            return CtlStatus::ControllerFailed;
        }
        if (anyOpened) {
            out_.problem("no controller answered on any port that could be opened");
            return CtlStatus::ControllerFailed;
        }
        // Not one port could be opened: say why for every port that exists.
        bool told = false;
        for (const ops::PortTry& port : found.ports) {
            if (port.failure.error == LinkError::NoSuchPort) continue;
            out_.problem(reason(port.failure));
            told = true;
        }
        if (!told) out_.problem("no serial port has a COM number from 1 to 16 (see qx530ctl ports)");
        return CtlStatus::PortProblem;
    }

    // Saved as the window saves it: only a find by the full scan moves the place.
    bool saved = false;
    if (!found.quick) {
        store::StoredSettings place = settings_;
        place.scanCommNo = found.place.comNo;
        place.scanBaudRate = found.place.lineSetting;
        place.scanBaudRateNo = found.place.lineIndex;
        const auto backend = store::programSettingsBackend(configDir_);
        const store::Status status = store::saveScanSettings(*backend, place);
        saved = status.ok();
        if (!saved) out_.problem("the place was not saved: " + status.failure().reason);
    }

    const ops::Identity identity = ops::identifyController(link_, found.place, found.controllerId);
    const std::string suffix = " : #" + std::to_string(found.place.comNo) + ")";
    const std::string text = message(identity.identified ? Message::InfoOk : Message::InfoError) + suffix;
    CtlEvent event = resultEvent("scan", identity.identified, text, found.place, identity.failure);
    event.json.add("lineIndex", found.place.lineIndex).add("id", found.controllerId).add("saved", saved);
    event.text += "\n  port:     " + placeText(found.place, {}) + "\n  ID:       " + found.controllerId;
    addIdentity(event, identity);
    out_.print(event);
    return identity.identified ? CtlStatus::Success : failed(identity.failure);
}

std::optional<std::string> CtlRun::controllerIdOrReport(const char* name, Message error, const ops::Place& place,
                                                        CtlStatus& status) {
    LinkFailure failure;
    auto id = controllerId(place, failure);
    if (!id) {
        out_.print(resultEvent(name, false, message(error), place, failure));
        status = failed(failure);
    }
    return id;
}

CtlStatus CtlRun::info(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("info", Message::NotFound, place, refused);
    if (!id) return refused;
    const ops::Identity identity = ops::identifyController(link_, place, *id);
    const std::string portNo = options_.device.empty() ? std::to_string(place.comNo) : options_.device;
    const std::string text = message(identity.identified ? Message::InfoOk : Message::InfoError) + " : #" + portNo + ")";
    CtlEvent event = resultEvent("info", identity.identified, text, place, identity.failure);
    event.json.add("id", *id);
    event.text += "\n  port:     " + placeText(place, options_.device) + "\n  ID:       " + *id;
    addIdentity(event, identity);
    out_.print(event);
    return identity.identified ? CtlStatus::Success : failed(identity.failure);
}

CtlStatus CtlRun::setClock(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("set-clock", Message::SetDateTimeError, place, refused);
    if (!id) return refused;
    // The time sent is the one of the last attempt.
    std::tm sent{};
    const ops::TimeSource source = [&]() {
        sent = options_.clock ? *options_.clock : ops::localTimeNow();
        return sent;
    };
    const ops::Outcome outcome = ops::setDateTime(link_, place, *id, source);
    CtlEvent event = resultEvent("set-clock", outcome, place);
    event.json.add("clock", clockText(sent));
    event.text += "\n  clock:    " + clockText(sent);
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}

CtlStatus CtlRun::alarm(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("alarm", Message::SetAlarmError, place, refused);
    if (!id) return refused;
    const ops::Outcome outcome = ops::triggerAlarm(link_, place, *id, options_.alarmKind);
    CtlEvent event = resultEvent("alarm", outcome, place);
    event.json.add("kind", options_.alarmKind).add("kindName", AlarmKindNames[options_.alarmKind]);
    event.text += std::string("\n  kind:     ") + AlarmKindNames[options_.alarmKind];
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}

CtlStatus CtlRun::card(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("card", Message::AddReaderCardError, place, refused);
    if (!id) return refused;
    const ops::Outcome outcome = ops::addReaderAndCard(link_, place, *id, options_.cardId);
    CtlEvent event = resultEvent("card", outcome, place);
    event.json.add("card", options_.cardId);
    event.text += "\n  card:     " + options_.cardId;
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}

CtlStatus CtlRun::factoryDefault(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("factory-default", Message::SetFactoryDefaultError, place, refused);
    if (!id) return refused;
    // As the window: the clock first, whatever becomes of it, then the series.
    ops::FactoryHooks hooks;
    hooks.dateSet = [&](const ops::Outcome& clock) { out_.print(resultEvent("set-clock", clock, place)); };
    const ops::Outcome outcome = ops::factoryDefault(link_, place, *id, hooks);
    CtlEvent event = resultEvent("factory-default", outcome, place);
    if (outcome.success) {
        // Only a scan stores a place; say where the controller talks now.
        event.json.add("newLine", LineSettings[DefaultLineSettingIndex]);
        event.text += std::string("\n  the controller now talks at ") + LineSettings[DefaultLineSettingIndex] +
                      (place.lineIndex == DefaultLineSettingIndex ? "" : "; run scan to save it");
    }
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}

CtlStatus CtlRun::lineSetting(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("line-setting", Message::SetModuleBaudRateError, place, refused);
    if (!id) return refused;
    const ops::Outcome outcome = ops::setLineSetting(link_, place, *id, options_.lineSetting);
    CtlEvent event = resultEvent("line-setting", outcome, place);
    event.json.add("newLine", LineSettings[options_.lineSetting]);
    if (outcome.success)
        event.text += std::string("\n  the controller now talks at ") + LineSettings[options_.lineSetting] +
                      (place.lineIndex == options_.lineSetting ? "" : "; run scan to save it");
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}

CtlStatus CtlRun::send(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("send", Message::TestCommandError, place, refused);
    if (!id) return refused;
    const ops::Outcome outcome = ops::sendConsoleCommand(link_, place, *id, options_.text);
    CtlEvent event = resultEvent("send", outcome, place);
    event.json.add("request", *id + options_.text);
    event.text += "\n  request:  " + visibleText(*id + options_.text);
    if (!outcome.frame.empty()) {
        // Shown visibly: a frame holds control characters and whatever bytes the controller sent.
        event.json.add("reply", visibleText(outcome.frame))
            .add("replyHex", hexText(reinterpret_cast<const uint8_t*>(outcome.frame.data()), outcome.frame.size()));
        event.text += "\n  reply:    " + visibleText(outcome.frame);
    }
    out_.print(event);
    return outcome.success ? CtlStatus::Success : failed(outcome.failure);
}
