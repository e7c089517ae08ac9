#include "support_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/shape.h"

namespace guitest {

Controls ui(const QWidget& w) {
    Controls c{};
    c.pnMsg = named<QLabel>(w, "pnMsg");
    c.shComm = named<TShape>(w, "shComm");
    c.pnSerial = named<QLabel>(w, "pnSerial");
    c.pnVersion = named<QLabel>(w, "pnVersion");
    c.btnScan = named<QPushButton>(w, "btnScan");
    c.pnSN = named<QLabel>(w, "pnSN");
    c.pnSetDate = named<QLabel>(w, "pnSetDate");
    c.lblBaudRate = named<QLabel>(w, "lblBaudRate");
    c.cmbBaudRate = named<QComboBox>(w, "cmbBaudRate");
    c.pnDate = named<QLabel>(w, "pnDate");
    c.chkLock = named<QCheckBox>(w, "chkLock");
    c.btnBaudRate = named<QPushButton>(w, "btnBaudRate");
    c.btnSetDate = named<QPushButton>(w, "btnSetDate");
    c.lblAlarm = named<QLabel>(w, "lblAlarm");
    c.cmbAlarm = named<QComboBox>(w, "cmbAlarm");
    c.btnAlarm = named<QPushButton>(w, "btnAlarm");
    c.lblTestCard = named<QLabel>(w, "lblTestCard");
    c.edCardID = named<QLineEdit>(w, "edCardID");
    c.btnSetCard = named<QPushButton>(w, "btnSetCard");
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        c.shDI[i] = named<TShape>(w, "shDI" + n);
        c.lblDI[i] = named<QLabel>(w, "lblDI" + n);
        c.chkDO[i] = named<QCheckBox>(w, "chkDO" + n);
    }
    c.btnProcess = named<QPushButton>(w, "btnProcess");
    c.btnDIDO = named<QPushButton>(w, "btnDIDO");
    c.gbDefault = named<QGroupBox>(w, "gbDefault");
    c.pcDefault = named<QTabWidget>(w, "pcDefault");
    c.tsDefault = named<QWidget>(w, "tsDefault");
    c.btnFactory = named<QPushButton>(w, "btnFactory");
    c.tsSerial = named<QWidget>(w, "tsSerial");
    c.lblCommand = named<QLabel>(w, "lblCommand");
    c.edCommand = named<QLineEdit>(w, "edCommand");
    c.lblRecCommand = named<QLabel>(w, "lblRecCommand");
    c.edRecCommand = named<QLineEdit>(w, "edRecCommand");
    c.btnCommand = named<QPushButton>(w, "btnCommand");
    c.btnEng = named<QPushButton>(w, "btnEng");
    c.btnGB = named<QPushButton>(w, "btnGB");
    c.btnBIG5 = named<QPushButton>(w, "btnBIG5");
    c.btnExit = named<QPushButton>(w, "btnExit");
    c.pnVELDO = named<QLabel>(w, "pnVELDO");
    c.tmrBusy = named<QTimer>(w, "tmrBusy");
    c.tmrClock = named<QTimer>(w, "tmrClock");
    return c;
}

} // namespace guitest
