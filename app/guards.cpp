/*
 * The disabled-window guard notes whether the window was enabled and which control had the focus,
 * disables it, and on leaving enables it and gives the focus back.
 */
#include "app/guards.h"

FocusKeeper::FocusKeeper(QWidget* window) : window_(window), control_(window->focusWidget()) {}

void FocusKeeper::giveBack() const {
    if (!window_ || !control_ || !window_->isEnabled() || !control_->isEnabled()) return;
    if (window_->focusWidget() != nullptr) return;
    control_->setFocus(Qt::OtherFocusReason);
}

WindowDisabled::WindowDisabled(QWidget* window)
    : window_(window), wasEnabled_(window->isEnabled()), focus_(window) {
    if (wasEnabled_) window_->setEnabled(false);
}

WindowDisabled::~WindowDisabled() {
    if (!wasEnabled_ || !window_) return;
    window_->setEnabled(true);
    // Runs after enabling, because giveBack does nothing while the window is disabled.
    focus_.giveBack();
}
