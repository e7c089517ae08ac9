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
    setWindowTitle(Msg(Message::Title));
    pnVELDO->setText(Msg(Message::Company));
    pnMsg->setText(Msg(Message::ScanFirst));
    pnSerial->setText(Msg(Message::ModelAndId) + QStringLiteral(" : __"));
    pnVersion->setText(Msg(Message::Version) + QStringLiteral(" : __.__-__"));
    lblTestCard->setText(Msg(Message::TestCard) + QStringLiteral(":"));
    lblAlarm->setText(Msg(Message::AlarmTest) + QStringLiteral(":"));
    btnScan->setText(Msg(Message::ScanController));
    btnSetDate->setText(Msg(Message::SetDateTime));
    btnAlarm->setText(Msg(Message::SetAlarm));
    btnSetCard->setText(Msg(Message::AddReaderCard));
    btnProcess->setText(Msg(Message::AutoTest));
    gbDefault->setTitle(Msg(Message::QuickSetting));
    pcDefault->setTabText(pcDefault->indexOf(tsDefault), Msg(Message::Default));
    pcDefault->setTabText(pcDefault->indexOf(tsSerial), Msg(Message::Command));
    btnFactory->setText(QStringLiteral("(") + Msg(Message::FactoryDefault) + QStringLiteral(")"));
    btnExit->setText(Msg(Message::Exit));
    lblCommand->setText(Msg(Message::TestCommand));
    btnCommand->setText(Msg(Message::TestCommand));
    lblRecCommand->setText(Msg(Message::RecCommand));
    describeLamps();
}
