#include "app/scan_input_guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// An event filter on the application object sees every event of every object
// before the object does; returning true ends the event there.
class ScanInputGuard::Filter : public QObject {
public:
    bool stopRequested = false;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) stopRequested = true;
            return true;
        case QEvent::ShortcutOverride:
            // Taken as the focus control's own key, so that no shortcut or
            // accelerator fires; the key press that follows is eaten above.
            event->accept();
            return true;
        case QEvent::Close:
            // Alt+F4 or the title bar's button: the window stays.
            event->ignore();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Gesture:
        case QEvent::NativeGesture:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

ScanInputGuard::ScanInputGuard() : filter_(std::make_unique<Filter>()) {
    QCoreApplication::instance()->installEventFilter(filter_.get());
}

ScanInputGuard::~ScanInputGuard() { release(); }

bool ScanInputGuard::stopRequested() const { return filter_ ? filter_->stopRequested : stopRequested_; }

void ScanInputGuard::release() {
    if (!filter_) return;
    stopRequested_ = filter_->stopRequested;
    // Destroying the filter takes it off the application's list.
    filter_.reset();
}
