// The window's operations: each handler reads its widgets, runs the sequence
// over the window's link, and hands the outcome to the reporter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/beep.h"
#include "app/colours.h"
#include "app/continuous_test_session.h"
#include "app/frm_module.h"
#include "app/guards.h"
#include "app/record_writer.h"
#include "app/scan_input_guard.h"
#include "app/shape.h"
#include "app/wire_text.h"
#include "base/line_settings.h"
#include "i18n/journal_failures.h"
#include "link/commands.h"
#include "ops/sequences.h"

namespace {

QString portSuffix(int port) { return " : #" + QString::number(port); }

}  // namespace

// What the window shows while the scan runs, and the stop it may ask for:
// the find's progress, then the identity panels as their replies come in,
// each before the next request goes out, and message 20 as soon as the clock
// has answered.
class TfrmModule::ScanView final : public ops::ScanObserver {
public:
    ScanView(TfrmModule& form, const ScanInputGuard& input) : form_(form), input_(input) {}
    void settingSelected(int lineIndex) override { form_.cmbBaudRate->setCurrentIndex(lineIndex); }
    void portOpened(int comNo) override { form_.pnMsg->setText(form_.Msg(WindowText::ScanCom) + portSuffix(comNo)); }
    void progress(int comNo, int settingNo) override { form_.showScanProgress(comNo, settingNo); }
    bool stopRequested() override { return input_.stopRequested(); }

    void found(const ops::Scan& scan) override {
        form_.endScanProgress();
        if (scan.placeToSave) form_.session_.storePlace(*scan.placeToSave);
        place_ = scan.find.place;
        id_ = scan.find.controllerId;
        form_.cmbBaudRate->setCurrentIndex(place_.lineIndex);
    }
    void versionRead(const std::string& model, const std::string& version) override {
        form_.pnVersion->setText(form_.Msg(WindowText::Version) + " : " + fromWire(version));
        form_.pnSerial->setText(fromWire(model) + "  ID : " + fromWire(id_));
    }
    void serialRead(const std::string& serial) override { form_.pnSN->setText("S / N : " + fromWire(serial)); }
    void clockRead(const std::string& clock) override {
        form_.pnDate->setText(fromWire(clock));
        form_.pnMsg->setText(form_.Msg(Message::InfoOk) + portSuffix(place_.comNo) + ")");
    }

private:
    TfrmModule& form_;
    const ScanInputGuard& input_;
    ops::Place place_;
    std::string id_;
};

ops::Outcome TfrmModule::runSingleShot(const std::optional<QString>& startText,
                                       const std::function<ops::Outcome()>& sequence) {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    processMessages();

    if (!session_.controllerFound()) {
        reportRefusal();
        return {};
    }
    if (startText) pnMsg->setText(*startText);
    ops::Outcome outcome = sequence();
    report(outcome);
    return outcome;
}

void TfrmModule::report(const ops::Outcome& outcome) {
    showReason(outcome.failure);
    reportOutcome(outcome.success, Msg(outcome.message));
}

void TfrmModule::btnSetDateClick() {
    runSingleShot(Msg(WindowText::SetDateTime),
                  [this] { return ops::setDateTime(session_.link(), controller().place, controller().id); });
}

void TfrmModule::btnAlarmClick() {
    const int kind = cmbAlarm->currentIndex();
    runSingleShot(Msg(WindowText::SetAlarm),
                  [this, kind] { return ops::triggerAlarm(session_.link(), controller().place, controller().id, kind); });
}

void TfrmModule::btnSetCardClick() {
    // The card ID is sent exactly as typed: not filled up, trimmed or checked.
    const std::string cardId = toWire(edCardID->text());
    runSingleShot(std::nullopt,
                  [this, &cardId] { return ops::addReaderAndCard(session_.link(), controller().place, controller().id, cardId); });
}

void TfrmModule::btnBaudRateClick() {
    const int selected = cmbBaudRate->currentIndex();
    // The list always holds a selection (an out-of-range stored index is
    // replaced at load); guard anyway rather than index past the table.
    if (selected < 0 || selected >= LineSettingsCount) return;

    const QString startText = Msg(WindowText::SetModuleBaudRate) + " = " + QString::fromLatin1(LineSettings[selected]);
    runSingleShot(startText, [this, selected] {
        ops::Outcome outcome = ops::setLineSetting(session_.link(), controller().place, controller().id, selected);
        // The program talks at the new setting from the next operation on; it
        // is kept in memory only: the next successful scan stores the place.
        if (outcome.success) session_.useLineSetting(selected);
        return outcome;
    });
}

void TfrmModule::btnFactoryClick() {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    cmbBaudRate->setCurrentIndex(DefaultLineSettingIndex);
    processMessages();

    if (!session_.controllerFound()) {
        reportRefusal();
        return;
    }
    // The date step shows its own start text and outcome, then the series.
    pnMsg->setText(Msg(WindowText::SetDateTime));
    ops::FactoryHooks hooks;
    hooks.dateSet = [this](const ops::Outcome& dateOutcome) { report(dateOutcome); };
    hooks.resetStarts = [this] { pnMsg->setText(Msg(WindowText::SetFactoryDefault)); };
    const ops::Outcome outcome = ops::factoryDefault(session_.link(), controller().place, controller().id, hooks);
    if (outcome.success) {
        // The controller now talks at "19200,e,8,1": use it from the next
        // operation on, as Set Baud Rate does (in memory; a scan stores it).
        session_.useLineSetting(DefaultLineSettingIndex);
    }
    report(outcome);
}

void TfrmModule::btnCommandClick() {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    edRecCommand->clear();

    if (!session_.controllerFound()) {
        reportRefusal();
        return;
    }
    pnMsg->setText(Msg(WindowText::TestCommand));
    const ops::Outcome outcome = ops::sendConsoleCommand(session_.link(), controller().place, controller().id, toWire(edCommand->text()));
    if (outcome.success) {
        edRecCommand->setText(visibleFrame(outcome.frame));
        edRecCommand->setCursorPosition(0);   // a long reply shows its beginning
    }
    report(outcome);
}

void TfrmModule::btnScanClick() {
    HourglassCursor hourglass;
    processMessages();
    BusyMode busy(*busy_);
    // Nothing but Esc does anything until the scan has ended.
    ScanInputGuard input;
    clearReason();

    pnMsg->setText(Msg(WindowText::ScanController) + " ....");
    pnSerial->setText(Msg(WindowText::ModelAndId) + " : __");
    pnVersion->setText(Msg(WindowText::Version) + " : __.__-__");
    processMessages();

    session_.forgetController();
    ScanView view(*this, input);
    const ops::Scan scan =
        ops::scanController(session_.link(), ops::FindInputs{session_.storedPlace(), chkLock->isChecked()}, view);
    if (!scan.find.found) {
        endScanProgress();
        busy.leave();
        scanFoundNothing(scan.find);
        return;
    }
    if (scan.identified())
        session_.controllerFoundAt(FoundController{scan.find.place, scan.find.controllerId, scan.identity});
    busy.leave();
    scanIdentified(scan);
}

void TfrmModule::scanFoundNothing(const ops::FindResult& found) {
    setLamp(clRed);
    cmbBaudRate->setCurrentIndex(DefaultLineSettingIndex);
    pnMsg->setText(Msg(Message::NotFound));
    showScanFailures(found.ports, found.stopped);
    session_.Beep(LowBeepHz, BeepMs);
}

void TfrmModule::scanIdentified(const ops::Scan& scan) {
    if (scan.identified()) {
        setLamp(clYellow);
        session_.Beep(HighBeepHz, BeepMs);
        return;
    }
    pnMsg->setText(Msg(Message::InfoError) + portSuffix(scan.find.place.comNo) + ")");
    setLamp(clRed);
    showReason(scan.identity.failure);
    session_.Beep(LowBeepHz, BeepMs);
}

void TfrmModule::PumpWait(int count, int sleepMs) {
    for (int i = 0; i < count; ++i) {
        processMessages();
        session_.link().pause(sleepMs);
    }
}

ops::ContinuousHooks TfrmModule::continuousHooks(RecordWriter& records, store::AutoTestRun* run) {
    ops::ContinuousHooks hooks;
    hooks.running = [this] { return session_.testRunning(); };
    hooks.wait = [this](int count, int ms) { PumpWait(count, ms); };
    hooks.outputTicked = [this](int output) { return chkDO[output - 1]->isChecked(); };
    hooks.inputsRead = [this, run](const std::string& clock, const std::string& states) {
        pnDate->setText(fromWire(clock));
        for (int input = 1; input <= 4; ++input)
            shDI[input - 1]->setBrushColor(reply::inputActive(states, input) ? clYellow : clWhite);
        describeLamps();
        if (run) run->inputs.saw(states);
    };
    hooks.recordRead = [this](const std::string& record) { pnMsg->setText(fromWire(record)); };
    // Each record is kept during the wait before its IB, on a thread of its
    // own; IB waits for it.
    hooks.keepRecord = [&records](const std::string& frame) { records.start(frame); };
    hooks.recordKept = [this, &records] {
        const bool kept = records.finish([] { processMessages(); });
        if (kept) showNote(recordsNote(records));
        return kept;
    };
    // Busy, but enabled: the stop button and the output boxes stay usable.
    hooks.portOpened = [this] { SetBusyUsable(); };
    // How the watch ended is read from the running test: the reason of a
    // failed poll stays in the link, that of a record not kept in records.
    // The ending looks only at the running test: a stop click that came
    // during a failing poll still ends the test as a stop. A record that
    // could not be kept ends it as a failed poll whatever the click said: it
    // was not acknowledged and stays on the controller.
    hooks.watchEnded = [this, &records, run](bool) {
        SetBusy(false);
        if (run) {
            run->recordsKept = records.keptCount();
            run->ended = records.failure().failed() ? store::RunEnd::NotKept
                         : session_.testRunning()   ? store::RunEnd::NoAnswer
                                                    : store::RunEnd::Stopped;
        }
        if (records.failure().failed()) {
            setLamp(clRed);
            showNote(QString::fromStdString(journalFailureText(records.failure(), session_.languageNo())) + "\n" +
                     recordsNote(records));
            session_.Beep(LowBeepHz, BeepMs);
        } else if (session_.testRunning()) {
            setLamp(clRed);
            showReason(session_.link().lastFailure());
            showNote(pnMsg->toolTip().isEmpty() ? recordsNote(records) : pnMsg->toolTip() + "\n" + recordsNote(records));
            session_.Beep(LowBeepHz, BeepMs);
        } else {
            setLamp(clYellow);
            showNote(recordsNote(records));
            session_.Beep(HighBeepHz, BeepMs);
        }
    };
    hooks.beforeEnd = [this] {
        for (TShape* lamp : shDI) lamp->setBrushColor(clWhite);
        for (QCheckBox* box : chkDO) box->setChecked(false);
        describeLamps();
    };
    return hooks;
}

store::ControllerSource TfrmModule::recordSource() const {
    store::ControllerSource who;
    const FoundController& found = controller();
    who.place = "COM" + std::to_string(found.place.comNo);
    who.line = found.place.lineSetting;
    who.controllerId = found.id;
    const ops::Identity& identity = found.identity;
    if (identity.haveSerial) who.serial = identity.serial;
    if (identity.haveVersion) {
        who.model = identity.model;
        who.version = identity.version;
    }
    return who;
}

QString TfrmModule::recordsNote(const RecordWriter& records) const {
    return QString::fromStdString(recordsKeptText(records.keptCount(), records.file(), session_.languageNo()));
}

void TfrmModule::btnDIDOClick() {
    if (!startsNewTestRun(didoHandlerActive_)) return;
    ContinuousTestSession run(session_, *busy_, btnDIDO, Msg(WindowText::Cancel), btnProcess, lockedByTests_,
                              didoHandlerActive_);
    RecordWriter records(recordSource(), session_.RecordsFolder, session_.RecordSeam);
    const ops::ContinuousRun watched =
        ops::watchAtPlace(session_.link(), controller().place, controller().id, continuousHooks(records, nullptr));
    if (!watched.opened) reportPortNotOpened(watched.failure);
}

void TfrmModule::btnProcessClick() {
    if (!startsNewTestRun(processHandlerActive_)) return;
    ContinuousTestSession run(session_, *busy_, btnProcess, Msg(WindowText::CancelAutoTest), btnDIDO, lockedByTests_,
                              processHandlerActive_);
    store::AutoTestRun log = beginAutoTestLog();
    // Each step shows its start and its outcome as its own button does.
    const ops::StepRunner steps = [this](ops::AutoTestStep step, const std::function<ops::Outcome()>& sequence) {
        return runSingleShot(step == ops::AutoTestStep::SetClock ? std::optional(Msg(WindowText::SetDateTime))
                                                                 : std::nullopt,
                             sequence);
    };
    // The card ID is sent exactly as typed, as by Add Reader and Card.
    const std::string cardId = toWire(edCardID->text());
    RecordWriter records(recordSource(), session_.RecordsFolder, session_.RecordSeam);
    const ops::AutoTest test = ops::autoTest(session_.link(), controller().place, controller().id, cardId, steps,
                                             continuousHooks(records, &log));
    log.clockSet = test.clockSet;
    log.cardSet = test.cardSet;
    log.cardId = session_.settings().scanCardID;
    if (!test.run.opened) {
        reportPortNotOpened(test.run.failure);
        log.ended = store::RunEnd::PortNotOpened;
    }
    appendAutoTestLog(log);
}

store::AutoTestRun TfrmModule::beginAutoTestLog() const {
    store::AutoTestRun run;
    static_cast<store::ControllerSource&>(run) = recordSource();
    run.start = store::isoLocalTime(std::time(nullptr));
    return run;
}

void TfrmModule::appendAutoTestLog(store::AutoTestRun& run) {
    run.end = store::isoLocalTime(std::time(nullptr));
    const store::JournalFailure logged = store::appendRun(run, session_.RunsFolder);
    if (!logged.failed()) return;
    const QString reason = QString::fromStdString(runLogFailureText(logged, session_.languageNo()));
    showNote(pnMsg->toolTip().isEmpty() ? reason : pnMsg->toolTip() + "\n" + reason);
}

bool TfrmModule::startsNewTestRun(bool handlerActive) {
    if (!session_.controllerFound()) {
        pnMsg->setText(Msg(WindowText::ScanFirst));
        session_.Beep(LowBeepHz, BeepMs);
        return false;
    }
    // A click while the test's handler is still on the stack (running, or
    // finishing after an earlier stop) is a stop request, never a second run.
    if (session_.testRunning() || handlerActive) {
        session_.stopTest();
        return false;
    }
    return true;
}

void TfrmModule::reportPortNotOpened(const LinkFailure& failure) {
    setLamp(clRed);
    showReason(failure);
    pnMsg->setText(Msg(Message::OpenCom) + " : " + QString::number(controller().place.comNo) + " " + Msg(Message::Error));
    session_.Beep(LowBeepHz, BeepMs);
}
