#pragma once
// The program's one window: a view over a Session. It lays out the controls,
// shows busy mode, the clock and what the operations report, and its handlers
// turn clicks into the sequences of ops/ over the session's link. Tests and
// assistive tools find the controls by their object names.
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/busy_mode.h"
#include "app/session.h"
#include "app/window_controls.h"
#include "app/window_texts.h"
#include "ops/messages.h"
#include "ops/sequences.h"

// The controls are the WindowControls this window inherits (window_controls.h).
class TfrmModule : public QWidget, private WindowControls {
    Q_OBJECT
public:
    explicit TfrmModule(Session& session, QWidget* parent = nullptr);
    ~TfrmModule() override;

    Session& session() { return session_; }
    Link& link() { return session_.link(); }
    // A message, or one of the window's own texts, in the session's language.
    QString Msg(Message message) const;
    QString Msg(WindowText text) const;

    // Busy mode (busy_mode.h): the lamp blinks red and yellow and the window
    // is disabled.
    BusyState& busy() { return *busy_; }
    void SetBusy(bool on) { busy_->set(on); }
    // Busy mode for a run the person can stop (the continuous tests): the
    // lamp blinks, but the window stays enabled; SetBusy(false) ends it.
    void SetBusyUsable() { busy_->setUsable(); }
    int busyBlinkPhase() const { return busy_->blinkPhase(); }
    bool isBusy() const { return busy_->isBusy(); }
    // Paints the lamp, shows the text and sounds the tone, in that order.
    void reportOutcome(bool success, const QString& text);
    void reportRefusal();          // lamp red, message 2, low tone
    void setLamp(const QColor& colour);
    QColor lampColour() const;
    // Lets the window process its pending messages once.
    static void processMessages();

    // The reason of the last failure beside the specified texts: the status
    // panel's tooltip and accessible description, popped up at once for a
    // problem of the machine (permission, port in use, no such port).
    void showReason(const LinkFailure& failure);
    void clearReason();
    // Any other note in the status panel's tooltip and accessible description.
    void showNote(const QString& note);
    // While a scan runs: how far it is, in the status panel's tooltip.
    void showScanProgress(int comNo, int settingNo);
    void endScanProgress();
    // After a scan that found nothing: what to do first, then what happened
    // at the COM numbers, those sharing a reason together.
    void showScanFailures(const std::vector<ops::PortTry>& ports, bool stopped);

public slots:
    void FormCreate();
    void FormShow();
    void tmrBusyTimer() { busy_->blink(); }
    void tmrClockTimer();
    void btnExitClick();
    void edCardIDChange();

    // Operations.
    void btnScanClick();
    void btnSetDateClick();
    void btnAlarmClick();
    void btnSetCardClick();
    void btnFactoryClick();
    void btnBaudRateClick();
    void btnDIDOClick();
    void btnCommandClick();
    void btnProcessClick();

    // Languages.
    void btnEngClick();
    void btnGBClick();
    void btnBIG5Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Enter that no focused button took presses btnScan, the default button.
    void keyPressEvent(QKeyEvent* event) override;
    // The status panel's tooltip goes where popUpNote puts it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ScanView;

    void buildControls();
    // Names, keyboard order and the controls a continuous test locks, from
    // the table of the window's controls.
    void registerControls();
    void selectLanguage(int number);
    // Hourglass and disabled window for the whole run; refusal without a
    // scan (an outcome that failed, nothing sent); the start text; the
    // sequence; its outcome reported.
    ops::Outcome runSingleShot(const std::optional<QString>& startText, const std::function<ops::Outcome()>& sequence);
    // The controller the last scan found; asked only past the refusal without one.
    const FoundController& controller() const { return *session_.controller(); }
    // Reason, lamp, text and tone of an outcome.
    void report(const ops::Outcome& outcome);
    // The scan's two ends.
    void scanFoundNothing(const ops::FindResult& found);
    void scanIdentified(const ops::Scan& scan);
    // Continuous tests (shared by DI/DO and the auto test).
    void PumpWait(int count, int sleepMs);
    // What the window shows and keeps while a continuous test runs, with
    // the records kept by `records`; with a run, an auto test's: how the
    // watch went is written into it.
    ops::ContinuousHooks continuousHooks(class RecordWriter& records, store::AutoTestRun* run);
    // The port of a continuous test could not be opened: "Open COM : n Error".
    void reportPortNotOpened(const LinkFailure& failure);
    // The auto test's line in the run log, begun before its steps and
    // appended at its end.
    store::AutoTestRun beginAutoTestLog() const;
    void appendAutoTestLog(store::AutoTestRun& run);
    // Who the records of a continuous test come from, and what the status
    // panel's note says of those kept.
    store::ControllerSource recordSource() const;
    QString recordsNote(const class RecordWriter& records) const;
    // What a click on a test's button means before any run starts: false when
    // it was refused (no controller found yet) or was a stop request for the
    // run whose handler is still on the stack.
    bool startsNewTestRun(bool handlerActive);
    // The lamps' accessible descriptions, in the current language.
    void describeLamps();
    // Shows the note as a tooltip beside the window, above or else below it,
    // where it covers none of the controls and takes none of their clicks;
    // where neither has room it is not shown (the panel's accessible
    // description still holds it).
    void popUpNote(const QString& note);

    Session& session_;
    std::unique_ptr<BusyState> busy_;

    // Everything a running continuous test locks, in the order it is locked.
    std::vector<QWidget*> lockedByTests_;
    bool lampShowsResult_ = false;   // an operation has painted the lamp since the start
    bool shownOnce_ = false;
    bool exitRequested_ = false;
    // A continuous test's handler is on the stack (from its start until its
    // caption is restored): every further click on its button is a stop.
    bool didoHandlerActive_ = false;
    bool processHandlerActive_ = false;
    QMetaObject::Connection focusWatch_;   // btnScan's default look follows the focus
};
