/*
 * Builds the table that ties each WindowControls pointer to its object name, its class's
 * meta-object and its use flags. Each entry holds two closures over that pointer's own slot: one
 * reads what the slot holds now, the other stores a found object into it. The table's order is the
 * keyboard order, so moving an entry moves the control in the Tab sequence. The WindowControls
 * passed in must outlive the table, since both closures keep a reference to its slots.
 */
#include "app/window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/shape.h"

namespace {

// The flags combine bitwise: Keyboard | Locked is 3, Shown alone is 0.
constexpr unsigned Shown = ControlEntry::Shown, Keyboard = ControlEntry::Keyboard, Locked = ControlEntry::Locked;

// T is deduced from the slot, so the recorded class and the cast in bind always match the
// pointer's declared type; bind does no check of its own, so the object handed to it must already
// be a T.
template <class T>
ControlEntry entry(T*& slot, const QString& name, unsigned use) {
    return ControlEntry{name, use, &T::staticMetaObject, [&slot]() -> QObject* { return slot; },
                        [&slot](QObject* found) { slot = static_cast<T*>(found); }};
}

} // namespace

std::vector<ControlEntry> controlTable(WindowControls& c) {
    // Set Baud Rate and its list are locked too: the test holds the port.
    std::vector<ControlEntry> table = {
        entry(c.pnMsg, "pnMsg", Shown),
        entry(c.shComm, "shComm", Shown),
        entry(c.pnSerial, "pnSerial", Shown),
        entry(c.pnVersion, "pnVersion", Shown),
        entry(c.pnSN, "pnSN", Shown),
        entry(c.pnSetDate, "pnSetDate", Shown),
        entry(c.pnDate, "pnDate", Shown),
        entry(c.btnScan, "btnScan", Keyboard | Locked),
        entry(c.lblBaudRate, "lblBaudRate", Shown),
        entry(c.cmbBaudRate, "cmbBaudRate", Keyboard | Locked),
        entry(c.chkLock, "chkLock", Keyboard),
        entry(c.btnBaudRate, "btnBaudRate", Keyboard | Locked),
        entry(c.btnSetDate, "btnSetDate", Keyboard | Locked),
        entry(c.lblAlarm, "lblAlarm", Shown),
        entry(c.cmbAlarm, "cmbAlarm", Keyboard),
        entry(c.btnAlarm, "btnAlarm", Keyboard | Locked),
        entry(c.lblTestCard, "lblTestCard", Shown),
        entry(c.edCardID, "edCardID", Keyboard),
        entry(c.btnSetCard, "btnSetCard", Keyboard | Locked),
    };
    // The four input and output rows follow Add Reader and Card. Names count from 1 while the
    // array counts from 0: i = 0 gives shDI1, lblDI1 and chkDO1.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        table.push_back(entry(c.shDI[i], "shDI" + n, Shown));
        table.push_back(entry(c.lblDI[i], "lblDI" + n, Shown));
        table.push_back(entry(c.chkDO[i], "chkDO" + n, Keyboard));
    }
    // The remaining 19 entries follow the 31 above, for 50 in all.
    table.insert(table.end(), {
        entry(c.btnProcess, "btnProcess", Keyboard),
        entry(c.btnDIDO, "btnDIDO", Keyboard),
        entry(c.gbDefault, "gbDefault", Locked),
        entry(c.pcDefault, "pcDefault", Keyboard),
        entry(c.tsDefault, "tsDefault", Shown),
        entry(c.btnFactory, "btnFactory", Keyboard | Locked),
        entry(c.tsSerial, "tsSerial", Shown),
        entry(c.lblCommand, "lblCommand", Shown),
        entry(c.edCommand, "edCommand", Keyboard),
        entry(c.lblRecCommand, "lblRecCommand", Shown),
        entry(c.edRecCommand, "edRecCommand", Keyboard),
        entry(c.btnCommand, "btnCommand", Keyboard),
        entry(c.btnEng, "btnEng", Keyboard | Locked),
        entry(c.btnGB, "btnGB", Keyboard | Locked),
        entry(c.btnBIG5, "btnBIG5", Keyboard | Locked),
        entry(c.btnExit, "btnExit", Keyboard | Locked),
        entry(c.pnVELDO, "pnVELDO", Shown),
        entry(c.tmrBusy, "tmrBusy", Shown),
        entry(c.tmrClock, "tmrClock", Shown),
    });
    return table;
}
