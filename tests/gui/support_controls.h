#pragma once
// The window's controls as a person or an assistive tool meets them: found by
// their object names, so that the tests hold on to what the window shows and
// not to how it keeps its widgets. A name that no control carries stops the
// test at once.
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class TShape;

namespace guitest {

// The child of `window` called `name`, of type T; fatal when there is none.
template <class T = QWidget>
T* named(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found) qFatal("the window has no %s called %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

struct Controls {
    QLabel* pnMsg;
    TShape* shComm;
    QLabel* pnSerial;
    QLabel* pnVersion;
    QPushButton* btnScan;
    QLabel* pnSN;
    QLabel* pnSetDate;
    QLabel* lblBaudRate;
    QComboBox* cmbBaudRate;
    QLabel* pnDate;
    QCheckBox* chkLock;
    QPushButton* btnBaudRate;
    QPushButton* btnSetDate;
    QLabel* lblAlarm;
    QComboBox* cmbAlarm;
    QPushButton* btnAlarm;
    QLabel* lblTestCard;
    QLineEdit* edCardID;
    QPushButton* btnSetCard;
    TShape* shDI[4];
    QLabel* lblDI[4];
    QCheckBox* chkDO[4];
    QPushButton* btnProcess;
    QPushButton* btnDIDO;
    QGroupBox* gbDefault;
    QTabWidget* pcDefault;
    QWidget* tsDefault;
    QPushButton* btnFactory;
    QWidget* tsSerial;
    QLabel* lblCommand;
    QLineEdit* edCommand;
    QLabel* lblRecCommand;
    QLineEdit* edRecCommand;
    QPushButton* btnCommand;
    QPushButton* btnEng;
    QPushButton* btnGB;
    QPushButton* btnBIG5;
    QPushButton* btnExit;
    QLabel* pnVELDO;
    QTimer* tmrBusy;
    QTimer* tmrClock;
};

// Every control of the window, looked up by name.
Controls ui(const QWidget& window);

} // namespace guitest
