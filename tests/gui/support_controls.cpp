/*
 * Fills every entry of the window's control table by object name and checks its class, stopping
 * the run at the first control that does not match.
 */
#include "support_controls.h"

namespace guitest {

Controls ui(const QWidget& w) {
    Controls c{};
    for (const ControlEntry& entry : controlTable(c)) {
        QObject* found = w.findChild<QObject*>(entry.name);
        // A control that exists but has another class is as fatal as a missing one.
        if (!found || !entry.type->cast(found))
            qFatal("the window has no %s called %s", entry.type->className(), qPrintable(entry.name));
        entry.bind(found);
    }
    return c;
}

} // namespace guitest
