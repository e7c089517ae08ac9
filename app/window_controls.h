#pragma once
// The window's controls, listed once: the pointers the window builds and
// works with, and the table of their object names, the keyboard order and
// what a running continuous test locks. The window names and orders its
// controls from the table; tests and assistive tools find them by these
// names, the tests through the same table.
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
class TShape;

struct WindowControls {
    QLabel* pnMsg = nullptr;
    TShape* shComm = nullptr;
    QLabel* pnSerial = nullptr;
    QLabel* pnVersion = nullptr;
    QPushButton* btnScan = nullptr;
    QLabel* pnSN = nullptr;
    QLabel* pnSetDate = nullptr;
    QLabel* lblBaudRate = nullptr;
    QComboBox* cmbBaudRate = nullptr;
    QLabel* pnDate = nullptr;
    QCheckBox* chkLock = nullptr;
    QPushButton* btnBaudRate = nullptr;
    QPushButton* btnSetDate = nullptr;
    QLabel* lblAlarm = nullptr;
    QComboBox* cmbAlarm = nullptr;
    QPushButton* btnAlarm = nullptr;
    QLabel* lblTestCard = nullptr;
    QLineEdit* edCardID = nullptr;
    QPushButton* btnSetCard = nullptr;
    TShape* shDI[4] = {};
    QLabel* lblDI[4] = {};
    QCheckBox* chkDO[4] = {};
    QPushButton* btnProcess = nullptr;
    QPushButton* btnDIDO = nullptr;
    QGroupBox* gbDefault = nullptr;
    QTabWidget* pcDefault = nullptr;
    QWidget* tsDefault = nullptr;
    QPushButton* btnFactory = nullptr;
    QWidget* tsSerial = nullptr;
    QLabel* lblCommand = nullptr;
    QLineEdit* edCommand = nullptr;
    QLabel* lblRecCommand = nullptr;
    QLineEdit* edRecCommand = nullptr;
    QPushButton* btnCommand = nullptr;
    QPushButton* btnEng = nullptr;
    QPushButton* btnGB = nullptr;
    QPushButton* btnBIG5 = nullptr;
    QPushButton* btnExit = nullptr;
    QLabel* pnVELDO = nullptr;
    QTimer* tmrBusy = nullptr;
    QTimer* tmrClock = nullptr;
};

// One control of the table: its object name and use, its class, and its
// slot in a WindowControls, read (control) or filled (bind).
struct ControlEntry {
    // What a control is to the keyboard and to a running continuous test.
    enum Use : unsigned {
        Shown = 0,      // neither visited by the keyboard nor locked
        Keyboard = 1,   // in the keyboard order
        Locked = 2,     // disabled while a continuous test runs (it could start another operation)
    };
    QString name;
    unsigned use;
    const QMetaObject* type;
    std::function<QObject*()> control;
    std::function<void(QObject*)> bind;
};

// Every control of `controls` once, in keyboard order.
std::vector<ControlEntry> controlTable(WindowControls& controls);
