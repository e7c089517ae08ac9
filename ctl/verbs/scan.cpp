// qx530ctl scan: the controller found on COM1..COM16 as the window finds it,
// identified, and its place saved when the full scan found it.
#include "base/line_settings.h"
#include "ctl/ctl_run.h"
#include "ctl/stop_signals.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ports/com_map.h"
#include "ports/com_numbering.h"
#include "ports/port_report.h"
#include "store/program_backend.h"

namespace {

class Scan final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override;
};

}  // namespace

CtlStatus Scan::work(PlaceTask& at) {
    ops::FindInputs inputs;
    // The stored place is passed to the find as its remembered place: the COM number, the line
    // setting and that setting's index.
    inputs.remembered.comNo = settings_.scanCommNo;
    inputs.remembered.lineSetting = settings_.scanBaudRate;
    inputs.remembered.lineIndex = settings_.scanBaudRateNo;
    if (options_.lineIndex) {
        // Only this setting, on every port (the window's lock).
        inputs.lockSetting = true;
        inputs.remembered.lineIndex = *options_.lineIndex;
        // Setting and index come from the same LineSettings entry, so the two cannot disagree.
        inputs.remembered.lineSetting = LineSettings[*options_.lineIndex];
    }
    StopSignals stop;
    // Each try of a COM number and setting prints a progress line. The same observer answers
    // whether a stop signal has arrived.
    StopObserver stopAndProgress(stop, [this](int comNo, int settingNo) {
        out_.progress(findProgressText(comNo, settingNo, language_));
    });
    // The place to save is stored as soon as the find has it, before the
    // identification.
    bool saved = false;
    // Adapts the StopObserver to the scan's observer. Progress and stop questions go to it, and
    // found hands the scan to the saving callback.
    struct ScanView final : ops::ScanObserver {
        StopObserver& find;
        std::function<void(const ops::Scan&)> foundHere;
        ScanView(StopObserver& findObserver, std::function<void(const ops::Scan&)> onFound)
            : find(findObserver), foundHere(std::move(onFound)) {}
        void progress(int comNo, int settingNo) override { find.progress(comNo, settingNo); }
        bool stopRequested() override { return find.stopRequested(); }
        void found(const ops::Scan& scan) override { foundHere(scan); }
    } observer(stopAndProgress, [this, &saved](const ops::Scan& scan) {
        // A find without a place to save leaves saved false. The copy keeps every stored setting
        // except the three scan fields, so saving changes nothing else. A failed save is reported
        // as a problem, but the scan goes on.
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
            // A failure that is not a port problem means the port opened but no controller
            // answered there. This decides below between NothingAnswered and the reasons given for
            // each port.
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
        // Order matters here. A stop is reported first, then ports that opened without an answer,
        // and both give ControllerFailed. Only the case where nothing could be opened gives
        // PortProblem.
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
            // Ports that do not exist are skipped. When every tried port is missing, the reason
            // given is that there is no port to scan.
            if (port.failure.error == LinkError::NoSuchPort) continue;
            out_.problem(reason(port.failure));
            told = true;
        }
        if (!told) out_.problem(noPortToScanText(configDir_, language_));
        return CtlStatus::PortProblem;
    }

    const ops::Identity& identity = scan.identity;
    // For a find on COM5 the suffix is " : #5)". It is appended to the info message whether
    // identification succeeded or failed.
    const std::string suffix = " : #" + std::to_string(found.place.comNo) + ")";
    const std::string text = message(identity.identified ? Message::InfoOk : Message::InfoError) + suffix;
    Where where;
    where.place = found.place;
    where.lineIsServers = rawNetworkPort(found.place.comNo, {});
    CtlEvent event = resultEvent("scan", identity.identified, text, where, identity.failure);
    // The JSON adds the setting index, the controller id and whether the found place was saved,
    // which the observer set during the scan.
    event.json.add("lineIndex", found.place.lineIndex).add("id", found.controllerId).add("saved", saved);
    event.text += ctlFieldLine(CtlField::Port, placeText(found.place, {}), language_) +
                  ctlFieldLine(CtlField::Id, found.controllerId, language_);
    addIdentity(event, identity, language_);
    out_.print(event);
    // For a controller that was found but not identified, failed picks the status from the
    // identification's failure.
    return identity.identified ? CtlStatus::Success : failed(at, identity.failure);
}

namespace verbs {

const Verb& scan() {
    static const VerbOf<Scan> verb({"scan", "",
                                    "find the controller on COM" + std::to_string(FirstComNumber) + "..COM" +
                                        std::to_string(LastComNumber) +
                                        " and identify it;\n"
                                        "saves the port and line setting where it was found",
                                    CtlReach::EveryPort, {}});
    return verb;
}

}  // namespace verbs
