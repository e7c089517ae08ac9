#pragma once
// The frame around a continuous test (DI/DO or auto test): the test's button
// becomes its stop button, every other operation is locked out while the test
// holds the port, and everything comes back on every path out.
#include <QString>

#include <vector>

class BusyState;
class QPushButton;
class QWidget;
class Session;

class ContinuousTestSession {
public:
    // Starts the session's test, saves the button's caption and shows
    // stopCaption, then disables otherTestButton followed by the locked
    // controls.
    ContinuousTestSession(Session& session, BusyState& busy, QPushButton* testButton, const QString& stopCaption,
                          QPushButton* otherTestButton, const std::vector<QWidget*>& locked, bool& handlerActive);
    // Busy mode off if still on, the test stopped, the controls enabled
    // again (the other test's button last), the caption restored.
    ~ContinuousTestSession();
    ContinuousTestSession(const ContinuousTestSession&) = delete;
    ContinuousTestSession& operator=(const ContinuousTestSession&) = delete;

private:
    Session& session_;
    BusyState& busy_;
    QPushButton* testButton_;
    QPushButton* otherTestButton_;
    const std::vector<QWidget*>& locked_;
    QString savedCaption_;
    bool& handlerActive_;
};
