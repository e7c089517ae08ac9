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
#include "app/globals.h"
#include "app/guards.h"
#include "app/scan_input_guard.h"
#include "app/shape.h"
#include "app/wire_text.h"
#include "link/commands.h"
#include "app/language.h"
#include "link/line_settings.h"
#include "ops/sequences.h"

namespace {

ops::Place lastPlace() { return ops::Place{ScanCommNo, ScanBaudRate, ScanBaudRateNo}; }

QString portSuffix(int port) { return " : #" + QString::number(port); }

QString text(Message message) { return Msg(messageNo(message)); }

// What the window shows while the scan runs, and the stop it may ask for.
class WindowFindObserver final : public ops::FindObserver {
public:
    WindowFindObserver(TfrmModule& form, const ScanInputGuard& input) : form_(form), input_(input) {}
    void settingSelected(int lineIndex) override { form_.cmbBaudRate->setCurrentIndex(lineIndex); }
    void portOpened(int comNo) override { form_.pnMsg->setText(text(Message::ScanCom) + portSuffix(comNo)); }
    void progress(int comNo, int settingNo) override { form_.showScanProgress(comNo, settingNo); }
    bool stopRequested() override { return input_.stopRequested(); }

private:
    TfrmModule& form_;
    const ScanInputGuard& input_;
};

}  // namespace

bool TfrmModule::runSingleShot(const std::optional<QString>& startText,
                               const std::function<ops::Outcome()>& sequence) {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    processMessages();

    if (!ControllerFound) {
        reportRefusal();
        return false;
    }
    if (startText) pnMsg->setText(*startText);
    const ops::Outcome outcome = sequence();
    report(outcome);
    return outcome.success;
}

void TfrmModule::report(const ops::Outcome& outcome) {
    showReason(outcome.failure);
    reportOutcome(outcome.success, text(outcome.message));
}

void TfrmModule::btnSetDateClick() {
    runSingleShot(text(Message::SetDateTime),
                  [this] { return ops::setDateTime(link_, lastPlace(), ControllerID); });
}

void TfrmModule::btnAlarmClick() {
    const int kind = cmbAlarm->currentIndex();
    runSingleShot(text(Message::SetAlarm),
                  [this, kind] { return ops::triggerAlarm(link_, lastPlace(), ControllerID, kind); });
}

void TfrmModule::btnSetCardClick() {
    // The card ID is sent exactly as typed: not filled up, trimmed or checked.
    const std::string cardId = toWire(edCardID->text());
    runSingleShot(std::nullopt,
                  [this, &cardId] { return ops::addReaderAndCard(link_, lastPlace(), ControllerID, cardId); });
}

void TfrmModule::btnBaudRateClick() {
    const int selected = cmbBaudRate->currentIndex();
    // The list always holds a selection (an out-of-range stored index is
    // replaced at load); guard anyway rather than index past the table.
    if (selected < 0 || selected >= LineSettingsCount) return;

    const QString startText = text(Message::SetModuleBaudRate) + " = " + QString::fromLatin1(LineSettings[selected]);
    runSingleShot(startText, [this, selected] {
        ops::Outcome outcome = ops::setLineSetting(link_, lastPlace(), ControllerID, selected);
        // The program talks at the new setting from the next operation on; it
        // is kept in memory only: the next successful scan stores the place.
        if (outcome.success) {
            ScanBaudRateNo = selected;
            ScanBaudRate = LineSettings[selected];
        }
        return outcome;
    });
}

void TfrmModule::btnFactoryClick() {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    cmbBaudRate->setCurrentIndex(DefaultLineSettingIndex);
    processMessages();

    if (!ControllerFound) {
        reportRefusal();
        return;
    }
    // The date step shows its own start text and outcome, then the series.
    pnMsg->setText(text(Message::SetDateTime));
    ops::FactoryHooks hooks;
    hooks.dateSet = [this](const ops::Outcome& dateOutcome) { report(dateOutcome); };
    hooks.resetStarts = [this] { pnMsg->setText(text(Message::SetFactoryDefault)); };
    const ops::Outcome outcome = ops::factoryDefault(link_, lastPlace(), ControllerID, hooks);
    if (outcome.success) {
        // The controller now talks at "19200,e,8,1": use it from the next
        // operation on, as Set Baud Rate does (in memory; a scan stores it).
        ScanBaudRateNo = DefaultLineSettingIndex;
        ScanBaudRate = LineSettings[DefaultLineSettingIndex];
    }
    report(outcome);
}

void TfrmModule::btnCommandClick() {
    HourglassCursor hourglass;
    WindowDisabled disabled(this);
    edRecCommand->clear();

    if (!ControllerFound) {
        reportRefusal();
        return;
    }
    pnMsg->setText(text(Message::TestCommand));
    const ops::Outcome outcome = ops::sendConsoleCommand(link_, lastPlace(), ControllerID, toWire(edCommand->text()));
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

    pnMsg->setText(text(Message::ScanController) + " ....");
    pnSerial->setText(text(Message::ModelAndId) + " : __");
    pnVersion->setText(text(Message::Version) + " : __.__-__");
    processMessages();

    ControllerFound = false;
    WindowFindObserver observer(*this, input);
    const ops::FindResult found =
        ops::findController(link_, ops::FindInputs{lastPlace(), chkLock->isChecked()}, observer);
    endScanProgress();

    if (!found.found) {
        busy.leave();
        setLamp(clRed);
        cmbBaudRate->setCurrentIndex(DefaultLineSettingIndex);
        pnMsg->setText(text(Message::NotFound));
        showScanFailures(found.ports, found.stopped);
        Beep(LowBeepHz, BeepMs);
        return;
    }
    if (!found.quick) {
        // A find at the remembered place changes nothing stored.
        ScanCommNo = found.place.comNo;
        ScanBaudRate = found.place.lineSetting;
        ScanBaudRateNo = found.place.lineIndex;
        SaveScanSettings();
    }
    ControllerID = found.controllerId;
    cmbBaudRate->setCurrentIndex(ScanBaudRateNo);

    const ops::Identity identity = ops::identifyController(link_, lastPlace(), ControllerID);
    if (identity.haveVersion) {
        pnVersion->setText(text(Message::Version) + " : " + fromWire(identity.version));
        pnSerial->setText(fromWire(identity.model) + "  ID : " + fromWire(ControllerID));
    }
    if (identity.haveSerial) pnSN->setText("S / N : " + fromWire(identity.serial));
    if (identity.identified) {
        pnDate->setText(fromWire(identity.clock));
        pnMsg->setText(text(Message::InfoOk) + portSuffix(ScanCommNo) + ")");
        ControllerFound = true;
        busy.leave();
        setLamp(clYellow);
        Beep(HighBeepHz, BeepMs);
    } else {
        pnMsg->setText(text(Message::InfoError) + portSuffix(ScanCommNo) + ")");
        busy.leave();
        setLamp(clRed);
        showReason(identity.failure);
        Beep(LowBeepHz, BeepMs);
    }
}

void TfrmModule::PumpWait(int count, int sleepMs) {
    for (int i = 0; i < count; ++i) {
        processMessages();
        link_.pause(sleepMs);
    }
}

ops::WatchHooks TfrmModule::watchHooks() {
    ops::WatchHooks hooks;
    hooks.running = [] { return TestRunning; };
    hooks.wait = [this](int count, int ms) { PumpWait(count, ms); };
    hooks.outputTicked = [this](int output) { return chkDO[output - 1]->isChecked(); };
    hooks.inputsRead = [this](const std::string& clock, const std::string& states) {
        pnDate->setText(fromWire(clock));
        for (int input = 1; input <= 4; ++input)
            shDI[input - 1]->setBrushColor(reply::inputActive(states, input) ? clYellow : clWhite);
    };
    hooks.recordRead = [this](const std::string& record) { pnMsg->setText(fromWire(record)); };
    return hooks;
}

void TfrmModule::RunDIDOLoop() {
    (void)ops::watchInputs(link_, ControllerID, watchHooks());

    // The ending looks only at TestRunning: a stop click that came during a
    // failing poll still ends the test as a stop.
    SetBusy(false);
    if (TestRunning) {
        setLamp(clRed);
        showReason(link_.lastFailure());
        Beep(LowBeepHz, BeepMs);
    } else {
        setLamp(clYellow);
        Beep(HighBeepHz, BeepMs);
    }
    ops::endWatch(link_, ControllerID, [this] {
        for (TShape* lamp : shDI) lamp->setBrushColor(clWhite);
        for (QCheckBox* box : chkDO) box->setChecked(false);
    });
    link_.close();
}

void TfrmModule::btnDIDOClick() {
    if (!startsNewTestRun(*this, didoHandlerActive_)) return;
    ContinuousTestSession session(*this, btnDIDO, Msg(Message::Cancel), btnProcess, didoHandlerActive_);
    PortSession port(link_);
    if (!openPortForTestRun(*this, port)) return;
    RunDIDOLoop();
}

void TfrmModule::btnProcessClick() {
    if (!startsNewTestRun(*this, processHandlerActive_)) return;
    ContinuousTestSession session(*this, btnProcess, Msg(Message::CancelAutoTest), btnDIDO, processHandlerActive_);
    // Each step opens and closes the port itself and shows its own outcome.
    btnSetDateClick();
    link_.pause(100);
    btnSetCardClick();
    link_.pause(100);

    PortSession port(link_);
    if (!openPortForTestRun(*this, port)) return;
    // The preamble runs whole whatever TestRunning says.
    ops::autoTestPreamble(link_, ControllerID, watchHooks());
    RunDIDOLoop();
}
