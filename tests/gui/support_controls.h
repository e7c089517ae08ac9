#pragma once
// The window's controls as a person or an assistive tool meets them: found by
// their object names, so that the tests hold on to what the window shows and
// not to how it keeps its widgets. A name that no control carries stops the
// test at once.
#include <QString>
#include <QWidget>

#include "app/window_controls.h"

namespace guitest {

// The child of `window` called `name`, of type T; fatal when there is none.
template <class T = QWidget>
T* named(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found) qFatal("the window has no %s called %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The window's own table of controls (app/window_controls.h), filled here by
// name and class.
using Controls = WindowControls;

// Every control of the window, looked up by name.
Controls ui(const QWidget& window);

} // namespace guitest
