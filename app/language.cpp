#include "app/frm_module.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

void TfrmModule::selectLanguage(int number) {
    session_.selectLanguage(number);
    FormShow();
}

void TfrmModule::btnEngClick() { selectLanguage(0); }

void TfrmModule::btnGBClick() { selectLanguage(1); }

void TfrmModule::btnBIG5Click() { selectLanguage(2); }

// Writes the current language into the caption and nineteen controls. The
// list items, the baud rate controls, the DI/DO controls, the language
// buttons, the clock panels, chkLock and the edits stay as they are; the
// lamps and chkLock are described anew in that language.
void TfrmModule::FormShow() {
    setWindowTitle(Msg(WindowText::Title));
    pnVELDO->setText(Msg(WindowText::Company));
    pnMsg->setText(Msg(WindowText::ScanFirst));
    pnSerial->setText(Msg(WindowText::ModelAndId) + QStringLiteral(" : __"));
    pnVersion->setText(Msg(WindowText::Version) + QStringLiteral(" : __.__-__"));
    lblTestCard->setText(Msg(WindowText::TestCard) + QStringLiteral(":"));
    lblAlarm->setText(Msg(WindowText::AlarmTest) + QStringLiteral(":"));
    btnScan->setText(Msg(WindowText::ScanController));
    btnSetDate->setText(Msg(WindowText::SetDateTime));
    btnAlarm->setText(Msg(WindowText::SetAlarm));
    btnSetCard->setText(Msg(WindowText::AddReaderCard));
    btnProcess->setText(Msg(WindowText::AutoTest));
    gbDefault->setTitle(Msg(WindowText::QuickSetting));
    pcDefault->setTabText(pcDefault->indexOf(tsDefault), Msg(WindowText::Default));
    pcDefault->setTabText(pcDefault->indexOf(tsSerial), Msg(WindowText::Command));
    btnFactory->setText(QStringLiteral("(") + Msg(WindowText::FactoryDefault) + QStringLiteral(")"));
    btnExit->setText(Msg(WindowText::Exit));
    lblCommand->setText(Msg(WindowText::TestCommand));
    btnCommand->setText(Msg(WindowText::TestCommand));
    lblRecCommand->setText(Msg(WindowText::RecCommand));
    describeLamps();
}
