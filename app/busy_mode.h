#pragma once
// Busy mode: the status lamp blinks red and yellow on its timer and the
// window is disabled, or, for a run the person can stop (the continuous
// tests), stays enabled. The window owns one; the guard below takes it for a
// scope.
#include <functional>

#include "app/guards.h"

class QTimer;
class QWidget;
class TShape;

class BusyState {
public:
    // changed: called whenever busy mode begins or ends (the lamps describe it).
    BusyState(QWidget* window, TShape* lamp, QTimer* timer, std::function<void()> changed);
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

    // On: the lamp blinks and the window is disabled, its focus kept to give
    // back when it ends.
    void set(bool on);
    // On, but the window stays enabled; set(false) ends it.
    void setUsable();
    bool isBusy() const;
    // The blink's next colour (the timer's tick).
    void blink();
    int blinkPhase() const { return blinkPhase_; }
    QWidget* window() const { return window_; }

private:
    QWidget* window_;
    TShape* lamp_;
    QTimer* timer_;
    std::function<void()> changed_;
    int blinkPhase_ = 0;
    // The control that had the focus when busy mode began, given back when
    // the window is usable again (also while a continuous test runs).
    FocusKeeper focus_;
};

// Busy mode for a scope; leave() ends it early. Ending gives back what was
// found: busy mode stays on if it was on, and the window keeps the enabled
// state it had (a busy scope inside a disabled window leaves it disabled).
class BusyMode {
public:
    explicit BusyMode(BusyState& busy);
    ~BusyMode() { leave(); }
    BusyMode(const BusyMode&) = delete;
    BusyMode& operator=(const BusyMode&) = delete;
    void leave();
private:
    BusyState& busy_;
    bool wasBusy_;
    bool wasEnabled_;
    bool on_ = true;
};
