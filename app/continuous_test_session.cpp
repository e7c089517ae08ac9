/*
 * Ties a continuous test's lifetime to a C++ scope. The constructor starts the session's test,
 * turns the test's button into its stop button and disables the other test's button and every
 * locked control. The destructor undoes all of it in reverse order. handlerActive stays true for
 * exactly that span.
 */
#include "app/continuous_test_session.h"

#include <QPushButton>

#include "app/busy_mode.h"
#include "app/session.h"

ContinuousTestSession::ContinuousTestSession(Session& session, BusyState& busy, QPushButton* testButton,
                                             const QString& stopCaption, QPushButton* otherTestButton,
                                             const std::vector<QWidget*>& locked, bool& handlerActive)
    : session_(session), busy_(busy), testButton_(testButton), otherTestButton_(otherTestButton), locked_(locked),
      handlerActive_(handlerActive) {
    handlerActive_ = true;
    session_.startTest();
    savedCaption_ = testButton_->text();
    testButton_->setText(stopCaption);
    otherTestButton_->setEnabled(false);
    for (QWidget* control : locked_) control->setEnabled(false);
}

ContinuousTestSession::~ContinuousTestSession() {
    if (busy_.isBusy()) busy_.set(false);   // only after an exception inside the loop
    session_.stopTest();
    for (QWidget* control : locked_) control->setEnabled(true);
    otherTestButton_->setEnabled(true);
    testButton_->setText(savedCaption_);
    // Cleared last, so handlerActive is still true while the controls come back.
    handlerActive_ = false;
}
