#pragma once
// Scope guards for what an operation takes from the window: the hourglass and
// the disabled window (busy mode's guard is in busy_mode.h). Each gives back
// exactly the state it found, on every path out, exceptions included, so that
// they nest: a guard inside another of its kind leaves things as the outer one
// wants them. The keyboard
// focus that disabling the window takes away is given back with it.
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

// The control that has the keyboard focus in a window, to give it back after
// the window was disabled (disabling clears the focus and enabling does not
// bring it back).
class FocusKeeper {
public:
    FocusKeeper() = default;
    explicit FocusKeeper(QWidget* window);
    // Focus back on the kept control, unless it is gone or disabled, the
    // window is still disabled, or another control has taken the focus since.
    void giveBack() const;
private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

// The hourglass over the application's cursor stack: one push, one pop.
class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { restore(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
    void restore() {
        if (active_) { active_ = false; QApplication::restoreOverrideCursor(); }
    }
private:
    bool active_ = true;
};

// The window disabled for a scope. A window that was disabled already stays
// so; one that was enabled is enabled again with its focus given back.
class WindowDisabled {
public:
    explicit WindowDisabled(QWidget* window);
    ~WindowDisabled();
    WindowDisabled(const WindowDisabled&) = delete;
    WindowDisabled& operator=(const WindowDisabled&) = delete;
private:
    QPointer<QWidget> window_;
    bool wasEnabled_;
    FocusKeeper focus_;
};
