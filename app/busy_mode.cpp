#include "app/busy_mode.h"

#include <QTimer>
#include <QWidget>

#include <utility>

#include "app/colours.h"
#include "app/shape.h"

BusyState::BusyState(QWidget* window, TShape* lamp, QTimer* timer, std::function<void()> changed)
    : window_(window), lamp_(lamp), timer_(timer), changed_(std::move(changed)) {}

void BusyState::set(bool on) {
    if (on) {
        // Only a usable window has a focus to keep; a window that is disabled
        // already has none, and whoever disabled it keeps it.
        if (window_->isEnabled()) focus_ = FocusKeeper(window_);
        else if (!isBusy()) focus_ = FocusKeeper();
        timer_->start();
        window_->setEnabled(false);
        changed_();
    } else {
        window_->setEnabled(true);
        timer_->stop();
        focus_.giveBack();
        changed_();
    }
}

void BusyState::setUsable() {
    // The window stays enabled, so the focus stays where it is.
    focus_ = FocusKeeper();
    timer_->start();
    changed_();
}

bool BusyState::isBusy() const { return timer_->isActive(); }

// The blink changes the lamp's colour only: its description says it blinks.
void BusyState::blink() {
    if (blinkPhase_ == 1) {
        blinkPhase_ = 0;
        lamp_->setBrushColor(clYellow);
    } else {
        blinkPhase_ = 1;
        lamp_->setBrushColor(clRed);
    }
}

BusyMode::BusyMode(BusyState& busy)
    : busy_(busy), wasBusy_(busy.isBusy()), wasEnabled_(busy.window()->isEnabled()) {
    busy_.set(true);
}

void BusyMode::leave() {
    if (!on_) return;
    on_ = false;
    if (!wasBusy_) {
        busy_.set(false);
        if (!wasEnabled_) busy_.window()->setEnabled(false);
    } else if (wasEnabled_) {
        // Busy already, with the window usable (a continuous test): usable again.
        busy_.window()->setEnabled(true);
    }
}
