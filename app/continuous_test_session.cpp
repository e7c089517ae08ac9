#include "app/continuous_test_session.h"

#include <vector>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/beep.h"
#include "app/colours.h"
#include "app/frm_module.h"
#include "app/globals.h"
#include "app/language.h"
#include "link/link.h"

namespace {

// Everything that could start another operation, in the order it is locked.
// Set Baud Rate and its list are included: the running test holds the port.
std::vector<QWidget*> lockedControls(TfrmModule& form) {
    return {form.btnExit, form.btnScan, form.btnFactory, form.btnSetDate, form.btnAlarm,
            form.btnSetCard, form.gbDefault, form.btnEng, form.btnGB, form.btnBIG5,
            form.btnBaudRate, form.cmbBaudRate};
}

}  // namespace

ContinuousTestSession::ContinuousTestSession(TfrmModule& form, QPushButton* testButton,
                                             const QString& stopCaption, QPushButton* otherTestButton,
                                             bool& handlerActive)
    : form_(form), testButton_(testButton), otherTestButton_(otherTestButton), handlerActive_(handlerActive) {
    handlerActive_ = true;
    TestRunning = true;
    savedCaption_ = testButton_->text();
    testButton_->setText(stopCaption);
    otherTestButton_->setEnabled(false);
    for (QWidget* control : lockedControls(form_)) control->setEnabled(false);
}

ContinuousTestSession::~ContinuousTestSession() {
    if (form_.isBusy()) form_.SetBusy(false);   // only after an exception inside the loop
    TestRunning = false;
    for (QWidget* control : lockedControls(form_)) control->setEnabled(true);
    otherTestButton_->setEnabled(true);
    testButton_->setText(savedCaption_);
    handlerActive_ = false;
}

bool startsNewTestRun(TfrmModule& form, bool handlerActive) {
    if (!ControllerFound) {
        form.pnMsg->setText(Msg(Message::ScanFirst));
        Beep(LowBeepHz, BeepMs);
        return false;
    }
    // A click while the test's handler is still on the stack (running, or
    // finishing after an earlier stop) is a stop request, never a second run.
    if (TestRunning || handlerActive) {
        TestRunning = false;
        return false;
    }
    return true;
}

bool openPortForTestRun(TfrmModule& form, PortSession& port) {
    const LinkFailure failure = port.open(ScanCommNo, ScanBaudRate);
    if (failure.failed()) {
        form.setLamp(clRed);
        form.showReason(failure);
        form.pnMsg->setText(Msg(Message::OpenCom) + " : " + QString::number(ScanCommNo) + " " + Msg(Message::Error));
        Beep(LowBeepHz, BeepMs);
        return false;
    }
    form.SetBusyUsable();
    return true;
}
