#include "app/guards.h"

#include "app/frm_module.h"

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
    focus_.giveBack();
}

BusyMode::BusyMode(TfrmModule& form)
    : form_(form), wasBusy_(form.isBusy()), wasEnabled_(form.isEnabled()) {
    form_.SetBusy(true);
}

void BusyMode::leave() {
    if (!on_) return;
    on_ = false;
    if (!wasBusy_) {
        form_.SetBusy(false);
        if (!wasEnabled_) form_.setEnabled(false);
    } else if (wasEnabled_) {
        // Busy already, with the window usable (a continuous test): usable again.
        form_.setEnabled(true);
    }
}
