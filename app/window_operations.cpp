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

// What the window shows while the find runs, and the stop it may ask for.
class TfrmModule::FindView final : public ops::FindObserver {
public:
    FindView(TfrmModule& form, const ScanInputGuard& input) : form_(form), input_(input) {}
    void settingSelected(int lineIndex) override { form_.cmbBaudRate->setCurrentIndex(lineIndex); }
    void portOpened(int comNo) override { form_.pnMsg->setText(form_.Msg(WindowText::ScanCom) + portSuffix(comNo)); }
    void progress(int comNo, int settingNo) override { form_.showScanProgress(comNo, settingNo); }
    bool stopRequested() override { return input_.stopRequested(); }

private:
    TfrmModule& form_;
    const ScanInputGuard& input_;
};

// The identity panels as their replies come in, each before the next request
// goes out, and message 20 as soon as the clock has answered.
class TfrmModule::IdentifyView final : public ops::IdentifyObserver {
public:
    explicit IdentifyView(TfrmModule& form) : form_(form) {}
    void versionRead(const std::string& model, const std::string& version) override {
        form_.pnVersion->setText(form_.Msg(WindowText::Version) + " : " + fromWire(version));
        form_.pnSerial->setText(fromWire(model) + "  ID : " + fromWire(form_.session_.ControllerID));
    }
    void serialRead(const std::string& serial) override { form_.pnSN->setText("S / N : " + fromWire(serial)); }
    void clockRead(const std::string& clock) override {
        form_.pnDate->setText(fromWire(clock));
        form_.pnMsg->setText(form_.Msg(Message::InfoOk) + portSuffix(form_.session_.ScanCommNo) + ")");
    }

private:
    TfrmModule& form_;
};

bool TfrmModule::runSingleShot(const std::optional<QString>& startText,
                               const std::function<ops::Outcome()>& sequence) {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    processMessages();

    if (!session_.ControllerFound) {
        reportRefusal();
        return false;
    }
    if (startText) pnMsg->setText(*startText);
    const ops::Outcome outcome = sequence();
    report(outcome);
    return outcome.success;
}

void TfrmModule::report(const ops::Outcome& outcome) {
    lastStepSucceeded_ = outcome.success;
    showReason(outcome.failure);
    reportOutcome(outcome.success, Msg(outcome.message));
}

void TfrmModule::btnSetDateClick() {
    runSingleShot(Msg(WindowText::SetDateTime),
                  [this] { return ops::setDateTime(session_.link(), session_.lastPlace(), session_.ControllerID); });
}

void TfrmModule::btnAlarmClick() {
    const int kind = cmbAlarm->currentIndex();
    runSingleShot(Msg(WindowText::SetAlarm),
                  [this, kind] { return ops::triggerAlarm(session_.link(), session_.lastPlace(), session_.ControllerID, kind); });
}

void TfrmModule::btnSetCardClick() {
    // The card ID is sent exactly as typed: not filled up, trimmed or checked.
    const std::string cardId = toWire(edCardID->text());
    runSingleShot(std::nullopt,
                  [this, &cardId] { return ops::addReaderAndCard(session_.link(), session_.lastPlace(), session_.ControllerID, cardId); });
}

void TfrmModule::btnBaudRateClick() {
    const int selected = cmbBaudRate->currentIndex();
    // The list always holds a selection (an out-of-range stored index is
    // replaced at load); guard anyway rather than index past the table.
    if (selected < 0 || selected >= LineSettingsCount) return;

    const QString startText = Msg(WindowText::SetModuleBaudRate) + " = " + QString::fromLatin1(LineSettings[selected]);
    runSingleShot(startText, [this, selected] {
        ops::Outcome outcome = ops::setLineSetting(session_.link(), session_.lastPlace(), session_.ControllerID, selected);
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

    if (!session_.ControllerFound) {
        reportRefusal();
        return;
    }
    // The date step shows its own start text and outcome, then the series.
    pnMsg->setText(Msg(WindowText::SetDateTime));
    ops::FactoryHooks hooks;
    hooks.dateSet = [this](const ops::Outcome& dateOutcome) { report(dateOutcome); };
    hooks.resetStarts = [this] { pnMsg->setText(Msg(WindowText::SetFactoryDefault)); };
    const ops::Outcome outcome = ops::factoryDefault(session_.link(), session_.lastPlace(), session_.ControllerID, hooks);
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

    if (!session_.ControllerFound) {
        reportRefusal();
        return;
    }
    pnMsg->setText(Msg(WindowText::TestCommand));
    const ops::Outcome outcome = ops::sendConsoleCommand(session_.link(), session_.lastPlace(), session_.ControllerID, toWire(edCommand->text()));
    if (outcome.success) {
        edRecCommand->setText(visibleFrame(outcome.frame));
        edRecCommand->setCursorPosition(0);   // a long reply shows its beginning
    }
    report(outcome);
}

void TfrmModule::btnScanClick() {
    HourglassCursor hourglass;
    processMessages();
    BusyMode busy(*this);
    // Nothing but Esc does anything until the scan has ended.
    ScanInputGuard input;
    clearReason();

    pnMsg->setText(Msg(WindowText::ScanController) + " ....");
    pnSerial->setText(Msg(WindowText::ModelAndId) + " : __");
    pnVersion->setText(Msg(WindowText::Version) + " : __.__-__");
    processMessages();

    session_.ControllerFound = false;
    // The find and the identification over one network connection.
    ConnectionHold hold(session_.link());
    FindView findView(*this, input);
    const ops::FindResult found =
        ops::findController(session_.link(), ops::FindInputs{session_.lastPlace(), chkLock->isChecked()}, findView);
    endScanProgress();
    if (!found.found) {
        hold.end();
        busy.leave();
        scanFoundNothing(found);
        return;
    }
    if (!found.quick) {
        // A find at the remembered place changes nothing stored.
        session_.ScanCommNo = found.place.comNo;
        session_.ScanBaudRate = found.place.lineSetting;
        session_.ScanBaudRateNo = found.place.lineIndex;
        session_.SaveScanSettings();
    }
    session_.ControllerID = found.controllerId;
    cmbBaudRate->setCurrentIndex(session_.ScanBaudRateNo);

    IdentifyView identifyView(*this);
    const ops::Identity identity =
        ops::identifyController(session_.link(), session_.lastPlace(), session_.ControllerID, identifyView);
    hold.end();
    session_.ControllerFound = identity.identified;
    session_.ControllerIdentity = identity;
    busy.leave();
    scanIdentified(identity.identified, identity.failure);
}

void TfrmModule::scanFoundNothing(const ops::FindResult& found) {
    setLamp(clRed);
    cmbBaudRate->setCurrentIndex(DefaultLineSettingIndex);
    pnMsg->setText(Msg(Message::NotFound));
    showScanFailures(found.ports, found.stopped);
    session_.Beep(LowBeepHz, BeepMs);
}

void TfrmModule::scanIdentified(bool identified, const LinkFailure& failure) {
    if (identified) {
        setLamp(clYellow);
        session_.Beep(HighBeepHz, BeepMs);
        return;
    }
    pnMsg->setText(Msg(Message::InfoError) + portSuffix(session_.ScanCommNo) + ")");
    setLamp(clRed);
    showReason(failure);
    session_.Beep(LowBeepHz, BeepMs);
}

void TfrmModule::PumpWait(int count, int sleepMs) {
    for (int i = 0; i < count; ++i) {
        processMessages();
        session_.link().pause(sleepMs);
    }
}

ops::WatchHooks TfrmModule::watchHooks() {
    ops::WatchHooks hooks;
    hooks.running = [this] { return session_.TestRunning; };
    hooks.wait = [this](int count, int ms) { PumpWait(count, ms); };
    hooks.outputTicked = [this](int output) { return chkDO[output - 1]->isChecked(); };
    hooks.inputsRead = [this](const std::string& clock, const std::string& states) {
        pnDate->setText(fromWire(clock));
        for (int input = 1; input <= 4; ++input)
            shDI[input - 1]->setBrushColor(reply::inputActive(states, input) ? clYellow : clWhite);
        describeLamps();
    };
    hooks.recordRead = [this](const std::string& record) { pnMsg->setText(fromWire(record)); };
    return hooks;
}

void TfrmModule::RunDIDOLoop(store::AutoTestRun* run) {
    // Each record is kept during the wait before its IB, on a thread of its
    // own; IB waits for it.
    RecordWriter records(recordSource(), session_.RecordsFolder, session_.RecordSeam);
    ops::WatchHooks hooks = watchHooks();
    if (run) {
        hooks.inputsRead = [shown = hooks.inputsRead, run](const std::string& clock, const std::string& states) {
            shown(clock, states);
            run->inputs.saw(states);
        };
    }
    hooks.keepRecord = [&records](const std::string& frame) { records.start(frame); };
    hooks.recordKept = [this, &records] {
        const bool kept = records.finish([] { processMessages(); });
        if (kept) showNote(recordsNote(records));
        return kept;
    };
    // How the watch ended is read from TestRunning below; the reason of a
    // failed poll stays in the link, that of a record not kept in records.
    (void)ops::watchInputs(session_.link(), session_.ControllerID, hooks);

    // The ending looks only at TestRunning: a stop click that came during a
    // failing poll still ends the test as a stop. A record that could not be
    // kept ends it as a failed poll whatever TestRunning says: it was not
    // acknowledged and stays on the controller.
    SetBusy(false);
    if (run) {
        run->recordsKept = records.keptCount();
        run->ended = records.failure().failed() ? store::RunEnd::NotKept
                     : session_.TestRunning     ? store::RunEnd::NoAnswer
                                                : store::RunEnd::Stopped;
    }
    if (records.failure().failed()) {
        setLamp(clRed);
        showNote(QString::fromStdString(journalFailureText(records.failure(), session_.LanguageNo)) + "\n" +
                 recordsNote(records));
        session_.Beep(LowBeepHz, BeepMs);
    } else if (session_.TestRunning) {
        setLamp(clRed);
        showReason(session_.link().lastFailure());
        showNote(pnMsg->toolTip().isEmpty() ? recordsNote(records) : pnMsg->toolTip() + "\n" + recordsNote(records));
        session_.Beep(LowBeepHz, BeepMs);
    } else {
        setLamp(clYellow);
        showNote(recordsNote(records));
        session_.Beep(HighBeepHz, BeepMs);
    }
    ops::endWatch(session_.link(), session_.ControllerID, [this] {
        for (TShape* lamp : shDI) lamp->setBrushColor(clWhite);
        for (QCheckBox* box : chkDO) box->setChecked(false);
        describeLamps();
    });
    session_.link().close();
}

store::ControllerSource TfrmModule::recordSource() const {
    store::ControllerSource who;
    who.place = "COM" + std::to_string(session_.ScanCommNo);
    who.line = session_.ScanBaudRate;
    who.controllerId = session_.ControllerID;
    const ops::Identity& identity = session_.ControllerIdentity;
    if (identity.haveSerial) who.serial = identity.serial;
    if (identity.haveVersion) {
        who.model = identity.model;
        who.version = identity.version;
    }
    return who;
}

QString TfrmModule::recordsNote(const RecordWriter& records) const {
    return QString::fromStdString(recordsKeptText(records.keptCount(), records.file(), session_.LanguageNo));
}

void TfrmModule::btnDIDOClick() {
    if (!startsNewTestRun(didoHandlerActive_)) return;
    ContinuousTestSession run(*this, btnDIDO, Msg(WindowText::Cancel), btnProcess, lockedByTests_, didoHandlerActive_);
    PortSession port(session_.link());
    if (!openPortForTestRun(port)) return;
    RunDIDOLoop();
}

void TfrmModule::btnProcessClick() {
    if (!startsNewTestRun(processHandlerActive_)) return;
    ContinuousTestSession run(*this, btnProcess, Msg(WindowText::CancelAutoTest), btnDIDO, lockedByTests_,
                              processHandlerActive_);
    // The whole test over one network connection.
    const ConnectionHold hold(session_.link());
    store::AutoTestRun log = beginAutoTestLog();
    // Each step opens and closes the port itself and shows its own outcome.
    btnSetDateClick();
    log.clockSet = lastStepSucceeded_;
    session_.link().pause(100);
    btnSetCardClick();
    log.cardSet = lastStepSucceeded_;
    log.cardId = session_.ScanCardID;
    session_.link().pause(100);

    PortSession port(session_.link());
    if (!openPortForTestRun(port)) {
        log.ended = store::RunEnd::PortNotOpened;
        appendAutoTestLog(log);
        return;
    }
    // The preamble runs whole whatever TestRunning says.
    ops::autoTestPreamble(session_.link(), session_.ControllerID, watchHooks());
    RunDIDOLoop(&log);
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
    const QString reason = QString::fromStdString(runLogFailureText(logged, session_.LanguageNo));
    showNote(pnMsg->toolTip().isEmpty() ? reason : pnMsg->toolTip() + "\n" + reason);
}

bool TfrmModule::startsNewTestRun(bool handlerActive) {
    if (!session_.ControllerFound) {
        pnMsg->setText(Msg(WindowText::ScanFirst));
        session_.Beep(LowBeepHz, BeepMs);
        return false;
    }
    // A click while the test's handler is still on the stack (running, or
    // finishing after an earlier stop) is a stop request, never a second run.
    if (session_.TestRunning || handlerActive) {
        session_.TestRunning = false;
        return false;
    }
    return true;
}

bool TfrmModule::openPortForTestRun(PortSession& port) {
    const LinkFailure failure = port.open(session_.ScanCommNo, session_.ScanBaudRate);
    if (failure.failed()) {
        setLamp(clRed);
        showReason(failure);
        pnMsg->setText(Msg(Message::OpenCom) + " : " + QString::number(session_.ScanCommNo) + " " + Msg(Message::Error));
        session_.Beep(LowBeepHz, BeepMs);
        return false;
    }
    // Busy, but enabled: the stop button and the output boxes stay usable.
    SetBusyUsable();
    return true;
}
