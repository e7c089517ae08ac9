#include "app/continuous_test_session.h"

#include <QPushButton>

#include "app/frm_module.h"

ContinuousTestSession::ContinuousTestSession(TfrmModule& form, QPushButton* testButton,
                                             const QString& stopCaption, QPushButton* otherTestButton,
                                             const std::vector<QWidget*>& locked, bool& handlerActive)
    : form_(form), testButton_(testButton), otherTestButton_(otherTestButton), locked_(locked),
      handlerActive_(handlerActive) {
    handlerActive_ = true;
    form_.session().TestRunning = true;
    savedCaption_ = testButton_->text();
    testButton_->setText(stopCaption);
    otherTestButton_->setEnabled(false);
    for (QWidget* control : locked_) control->setEnabled(false);
}

ContinuousTestSession::~ContinuousTestSession() {
    if (form_.isBusy()) form_.SetBusy(false);   // only after an exception inside the loop
    form_.session().TestRunning = false;
    for (QWidget* control : locked_) control->setEnabled(true);
    otherTestButton_->setEnabled(true);
    testButton_->setText(savedCaption_);
    handlerActive_ = false;
}
