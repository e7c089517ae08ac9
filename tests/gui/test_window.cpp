// The window as the user meets it: the state after start, the texts of each
// language, busy mode, the clock, closing, the Enter key, a handler that
// throws, and what assistive technology and the fonts can make of it.
#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>
#include <stdexcept>

#include "app/beep.h"
#include "app/colours.h"
#include "app/look.h"
#include "app/shape.h"
#include "i18n/catalogue.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "res/pictures.h"
#include "support.h"

using namespace guitest;

namespace {

// The twenty texts FormShow writes, in its order.
QStringList formShowTexts(const TfrmModule& w) {
    // Tab texts are looked up through each page's index, so moving a page between tabs does not
    // swap the two expected texts.
    return {w.windowTitle(),        ui(w).pnVELDO->text(),     ui(w).pnMsg->text(),
            ui(w).pnSerial->text(),     ui(w).pnVersion->text(),   ui(w).lblTestCard->text(),
            ui(w).lblAlarm->text(),     ui(w).btnScan->text(),     ui(w).btnSetDate->text(),
            ui(w).btnAlarm->text(),     ui(w).btnSetCard->text(),  ui(w).btnProcess->text(),
            ui(w).gbDefault->title(),   ui(w).pcDefault->tabText(ui(w).pcDefault->indexOf(ui(w).tsDefault)),
            ui(w).pcDefault->tabText(ui(w).pcDefault->indexOf(ui(w).tsSerial)),
            ui(w).btnFactory->text(),   ui(w).btnExit->text(),     ui(w).lblCommand->text(),
            ui(w).btnCommand->text(),   ui(w).lblRecCommand->text()};
}

// Texts FormShow must leave alone.
QStringList untouchedTexts(const TfrmModule& w) {
    QStringList texts{ui(w).lblBaudRate->text(), ui(w).btnBaudRate->text(), ui(w).btnDIDO->text(),
                      ui(w).btnEng->text(),      ui(w).pnSN->text(),        ui(w).pnDate->text(),
                      ui(w).pnSetDate->text(),   ui(w).chkLock->text(),     ui(w).edCardID->text(),
                      ui(w).edCommand->text(),   ui(w).edRecCommand->text(), ui(w).cmbBaudRate->currentText(),
                      ui(w).cmbAlarm->currentText()};
    // Four DI labels and four DO boxes add eight texts to the thirteen above, giving twenty-one.
    for (int i = 0; i < 4; ++i) texts << ui(w).lblDI[i]->text() << ui(w).chkDO[i]->text();
    return texts;
}

// The 44 messages in English, simplified and traditional Chinese, as the
// product's message list gives them; every cell, the empty ones included.
#define WEB "www.veldo.example"
// Columns are language numbers 0, 1 and 2, as catalogueText takes them: English, simplified and
// traditional Chinese. Rows 40 to 43 have empty simplified cells, and these are checked too.
const char* const ExpectedCatalogue[44][3] = {
    /*  0 */ {"VELDO Technology Corp.   " WEB, "维朵股份有限公司   " WEB, "維朵股份有限公司   " WEB},
    /*  1 */ {"VELDO QX530RM-V3 Config V3.20-01", "VELDO QX530RM-V3 控制器设定程式 V3.20-01", "VELDO QX530RM-V3 控制器設定程式 V3.20-01"},
    /*  2 */ {"Start Scan Controller!", "请先扫描控制器!", "請先掃描控制器!"},
    /*  3 */ {"Cancel Auto Test", "取消自动测试", "取消自動測試"},
    /*  4 */ {"Cancel", "取消", "取消"},
    /*  5 */ {"Auto Test", "自动测试", "自動測試"},
    /*  6 */ {"Factory Default", "出厂预设", "出廠預設"},
    /*  7 */ {"Factory Test", "出厂测试", "出廠測試"},
    /*  8 */ {"Quick Setting", "快速设定", "快速設定"},
    /*  9 */ {"Test Card", "测试卡", "測試卡"},
    /* 10 */ {"Default", "预设", "預設"},
    /* 11 */ {"BaudRate", "通讯速度", "通訊速度"},
    /* 12 */ {"Set Baud Rate", "设定通讯速度", "設定通訊速度"},
    /* 13 */ {"Exit", "结束", "結束"},
    /* 14 */ {"Open COM", "开启串口", "開啟串口"},
    /* 15 */ {"Error", "错误", "錯誤"},
    /* 16 */ {"Scan Controller", "扫描控制器", "掃描控制器"},
    /* 17 */ {"QX530RM_  ID", "QX530RM_  ID", "QX530RM_  ID"},
    /* 18 */ {"VER", "版本", "版本"},
    /* 19 */ {"Scan COM", "扫描串口", "掃描串口"},
    /* 20 */ {"Get Controller Info Ok. (COM", "读取控制器资讯完成. (串口", "讀取控制器資訊完成. (串口"},
    /* 21 */ {"Get Controller Info Error. (COM", "读取控制器资讯错误. (串口", "讀取控制器資訊錯誤. (串口"},
    /* 22 */ {"Controller Not Find", "控制器没有连线", "控制器沒有連線"},
    /* 23 */ {"Set Date Time", "设定日期时间", "設定日期時間"},
    /* 24 */ {"Set Date Time Ok", "设定日期时间完成", "設定日期時間完成"},
    /* 25 */ {"Set Date Time Error", "设定日期时间错误", "設定日期時間錯誤"},
    /* 26 */ {"Alarm Test", "警报测试", "警報測試"},
    /* 27 */ {"Set Controller Alarm Test", "设定警报测试", "設定警報測試"},
    /* 28 */ {"Set Controller Alarm Test Ok", "设定警报测试完成", "設定警報測試完成"},
    /* 29 */ {"Set Controller Alarm Test Error", "设定警报测试错误", "設定警報測試錯誤"},
    /* 30 */ {"Add Reader and Card", "设定读卡机与卡片", "設定讀卡機與卡片"},
    /* 31 */ {"Add Reader and Card Ok", "设定读卡机与卡片完成", "設定讀卡機與卡片完成"},
    /* 32 */ {"Add Reader and Card Error", "设定读卡机与卡片错误", "設定讀卡機與卡片錯誤"},
    /* 33 */ {"Set Factory Default", "设定出厂预设值", "設定出廠預設值"},
    /* 34 */ {"Set Factory Default Ok", "设定出厂预设值完成", "設定出廠預設值完成"},
    /* 35 */ {"Set Factory Default Error", "设定出厂预设值错误", "設定出廠預設值錯誤"},
    /* 36 */ {"Set Module BaudRate", "设定模组通讯速度", "設定模組通訊速度"},
    /* 37 */ {"Set Module BaudRate Ok", "设定模组通讯速度完成", "設定模組通訊速度完成"},
    /* 38 */ {"Set Module BaudRate Error", "设定模组通讯速度错误", "設定模組通訊速度錯誤"},
    /* 39 */ {"Command", "指令测试", "指令測試"},
    /* 40 */ {"Test Command.", "", "指令測試"},
    /* 41 */ {"Test Command Ok.", "", "指令測試完成"},
    /* 42 */ {"Test Command Error!", "", "指令測試錯誤"},
    /* 43 */ {"Rec Command.", "", "接收指令"},
};
#undef WEB

// Removes every '&'; for example "&Scan Controller" becomes "Scan Controller", the way the
// accessible name drops the mnemonic mark.
QString stripAmpersand(QString text) { return text.remove(QLatin1Char('&')); }

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void startState();
    void catalogueHoldsEveryCell_data();
    void catalogueHoldsEveryCell();
    void clockShowsLocalTime();
    void formShowInEachLanguage_data();
    void formShowInEachLanguage();
    void busyBlinkKeepsItsPhase();
    void closeRefusedExitCloses();
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void statusLineHasABorderAroundALoweredBevel();
    void scanLooksDefaultUnlessAnotherButtonHasTheFocus();
    void editsLimitTypingOnly();
    void focusStaysWhereItWasAfterAnOperation_data();
    void focusStaysWhereItWasAfterAnOperation();
    void exceptionInHandlerIsShownAndWindowRestored();
    void outcomeAndRefusalSignals();
    void accessibleNamesAndLampDescription();
    void chineseTextsHaveGlyphs();
    void latinTextsUseTheSansFont();
    void restoringTheWindowKeepsItsTexts();
    void accelerators();
    void tabOrder();
    void exitEndsTheLoopWithStatusZero();
};

void WindowTest::startState() {
    ConfigHome home;
    BeepRecorder beeps;
    // The window is not shown yet, so the design-time texts below are still in place.
    Window w = createWindow(false);
    // Before the first clock tick and before FormShow.
    QCOMPARE(ui(*w).pnSetDate->text(), QString("2001/01/01 12:00:00"));
    QCOMPARE(ui(*w).pnMsg->text(), QString("Start Scan Controller"));
    QCOMPARE(ui(*w).btnScan->text(), QString("&Scan Controller"));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->windowTitle(), QString("VELDO QX530RM-V3 Config V3.20-01"));
    // After the first showing the status is catalogue message 2, which adds the "!".
    QCOMPARE(ui(*w).pnMsg->text(), QString("Start Scan Controller!"));
    QCOMPARE(ui(*w).cmbBaudRate->count(), 12);
    QCOMPARE(ui(*w).cmbBaudRate->currentText(), QString("19200,e,8,1"));
    QCOMPARE(ui(*w).cmbAlarm->count(), 7);
    QCOMPARE(ui(*w).cmbAlarm->currentText(), QString("Alarm Off"));
    QCOMPARE(w->lampColour(), clRed);
    QCOMPARE(ui(*w).edCardID->text(), QString("00000000"));
    QCOMPARE(ui(*w).edCommand->text(), QString("AB"));
    QVERIFY(ui(*w).edRecCommand->isReadOnly());
    QVERIFY(ui(*w).chkLock->isChecked());
    for (QCheckBox* box : ui(*w).chkDO) QVERIFY(!box->isChecked());
    QCOMPARE(ui(*w).pcDefault->currentWidget(), ui(*w).tsDefault);
    QVERIFY(!w.session().controllerFound());
    QVERIFY(!w.session().testRunning());
    QVERIFY(w->isEnabled());
    QVERIFY(!w->isBusy());
    QCOMPARE(ui(*w).tmrBusy->interval(), 200);
    QCOMPARE(ui(*w).tmrClock->interval(), 500);
    QVERIFY(ui(*w).tmrClock->isActive());
    // The scan button holds the focus from the start.
    QCOMPARE(w->focusWidget(), ui(*w).btnScan);
    // Fixed size, no close box, no maximise box.
    QCOMPARE(w->size(), QSize(560, 435));
    // Equal minimum and maximum sizes make the window fixed-size.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The lamp sits inside the status line.
    QCOMPARE(ui(*w).shComm->parentWidget(), ui(*w).pnMsg);
    // Starting stores nothing.
    QVERIFY(!home.settingsExist());
    QVERIFY(beeps.tones.empty());
}

void WindowTest::catalogueHoldsEveryCell_data() {
    QTest::addColumn<int>("message");
    // One row per message, named by its number, so a failure points at the message.
    for (int message = 0; message < 44; ++message) QTest::addRow("%d", message) << message;
}

void WindowTest::catalogueHoldsEveryCell() {
    QFETCH(int, message);
    // If the catalogue grows or shrinks, this fails first, instead of leaving messages unchecked
    // or reading past the table.
    QCOMPARE(MessageCount, 44);
    QCOMPARE(LanguageCount, 3);
    for (int language = 0; language < 3; ++language) {
        const QString expected = QString::fromUtf8(ExpectedCatalogue[message][language]);
        QCOMPARE(catalogueText(message, language), expected);
    }
}

void WindowTest::clockShowsLocalTime() {
    // A zone away from UTC by hours and minutes, so that UTC shown as local
    // time cannot pass.
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "<+0545>-5:45");
    tzset();
    ConfigHome home;
    Window w = createWindow();
    const QRegularExpression format("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$");
    // Waits up to 10 s for the first tick to replace the design-time text.
    QTRY_VERIFY_WITH_TIMEOUT(ui(*w).pnSetDate->text() != "2001/01/01 12:00:00", 10000);
    QVERIFY(format.match(ui(*w).pnSetDate->text()).hasMatch());
    const QDateTime shown = QDateTime::fromString(ui(*w).pnSetDate->text(), "yyyy/MM/dd hh:mm:ss");
    QVERIFY(shown.isValid());
    const QDateTime expected = QDateTime::currentDateTimeUtc().addSecs(5 * 3600 + 45 * 60);
    // The zone is dropped by rebuilding from date and time, so both sides compare as plain wall
    // times. For example UTC 10:00 is expected as 15:45, 20700 s later.
    const QDateTime expectedWall(expected.date(), expected.time());
    // 60 s covers tick delay and a minute boundary. A clock showing UTC would be 20700 s off and
    // fail.
    QVERIFY2(qAbs(QDateTime(shown.date(), shown.time()).secsTo(expectedWall)) < 60,
             qPrintable(ui(*w).pnSetDate->text() + " at UTC " + QDateTime::currentDateTimeUtc().toString()));
    // It keeps running while busy.
    w->SetBusy(true);
    const QString before = ui(*w).pnSetDate->text();
    QTRY_VERIFY_WITH_TIMEOUT(ui(*w).pnSetDate->text() != before, 10000);
    w->SetBusy(false);
    // isNull tells an unset TZ from one set to the empty string, so the old state is restored
    // exactly.
    if (previousZone.isNull()) qunsetenv("TZ");
    else qputenv("TZ", previousZone);
    tzset();
}

void WindowTest::formShowInEachLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("expected");
    const QString web = "   www.veldo.example";
    // The last three texts are lblCommand, btnCommand and lblRecCommand. They are empty in
    // simplified Chinese because catalogue cells 40 to 43 are empty there.
    QTest::newRow("English") << 0 << QStringList{
        "VELDO QX530RM-V3 Config V3.20-01", "VELDO Technology Corp." + web, "Start Scan Controller!",
        "QX530RM_  ID : __", "VER : __.__-__", "Test Card:", "Alarm Test:", "Scan Controller",
        "Set Date Time", "Set Controller Alarm Test", "Add Reader and Card", "Auto Test", "Quick Setting",
        "Default", "Command", "(Factory Default)", "Exit", "Test Command.", "Test Command.", "Rec Command."};
    QTest::newRow("simplified Chinese") << 1 << QStringList{
        "VELDO QX530RM-V3 控制器设定程式 V3.20-01", "维朵股份有限公司" + web, "请先扫描控制器!",
        "QX530RM_  ID : __", "版本 : __.__-__", "测试卡:", "警报测试:", "扫描控制器", "设定日期时间",
        "设定警报测试", "设定读卡机与卡片", "自动测试", "快速设定", "预设", "指令测试", "(出厂预设)", "结束",
        "", "", ""};
    QTest::newRow("traditional Chinese") << 2 << QStringList{
        "VELDO QX530RM-V3 控制器設定程式 V3.20-01", "維朵股份有限公司" + web, "請先掃描控制器!",
        "QX530RM_  ID : __", "版本 : __.__-__", "測試卡:", "警報測試:", "掃描控制器", "設定日期時間",
        "設定警報測試", "設定讀卡機與卡片", "自動測試", "快速設定", "預設", "指令測試", "(出廠預設)", "結束",
        "指令測試", "指令測試", "接收指令"};
}

void WindowTest::formShowInEachLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, expected);
    ConfigHome home;
    BeepRecorder beeps;
    Window w = createWindow();
    QPushButton* buttons[] = {ui(*w).btnEng, ui(*w).btnGB, ui(*w).btnBIG5};

    // Come from another language, with values an operation has written.
    buttons[(language + 1) % 3]->click();
    ui(*w).pnSN->setText("S / N : 12345678");
    ui(*w).pnDate->setText("2004/07/15  14:03:09");
    // Written as an operation would. FormShow puts back the "__" placeholder, as the expected
    // lists show, while untouchedTexts must survive.
    ui(*w).pnSerial->setText(catalogueText(17, w.session().languageNo()) + " : 07");
    ui(*w).cmbAlarm->setCurrentIndex(3);
    ui(*w).cmbBaudRate->setCurrentIndex(9);
    const QStringList before = untouchedTexts(*w);

    buttons[language]->click();
    QCOMPARE(w.session().languageNo(), language);
    QCOMPARE(formShowTexts(*w), expected);
    QCOMPARE(untouchedTexts(*w), before);
    QCOMPARE(ui(*w).btnBaudRate->text(), QString("Set &Baud Rate"));
    QCOMPARE(ui(*w).btnEng->palette().color(QPalette::ButtonText), clRed);
    const char* flags[] = {"English", "ChineseGB", "ChineseBIG5"};
    // The stored flag names are the ones atRest writes for each language.
    QCOMPARE(home.storedText("LanguageFlag"), QString(flags[language]));

    // The same language again stores and applies it again.
    QFile::remove(home.settingsPath());
    ui(*w).pnMsg->setText("something else");
    buttons[language]->click();
    QCOMPARE(formShowTexts(*w), expected);
    QCOMPARE(home.storedText("LanguageFlag"), QString(flags[language]));
    QVERIFY(beeps.tones.empty());
}

void WindowTest::busyBlinkKeepsItsPhase() {
    ConfigHome home;
    Window w = createWindow();
    QCOMPARE(w->busyBlinkPhase(), 0);
    // The lamp starts red and the first blink is red too, so white makes the first tick visible.
    w->setLamp(clWhite);   // so that the first blink can be seen

    w->SetBusy(true);
    w->SetBusy(true);
    QVERIFY(!w->isEnabled());
    QVERIFY(w->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(w->lampColour() != clWhite, 5000);
    // The first tick turns phase 0 into 1 and shows red; the next shows yellow and returns to 0.
    QCOMPARE(w->lampColour(), clRed);          // phase 0 becomes 1: red first
    QTRY_COMPARE_WITH_TIMEOUT(w->lampColour(), clYellow, 5000);
    QCOMPARE(w->busyBlinkPhase(), 0);

    // One call with false ends busy mode; the lamp keeps its last colour.
    w->SetBusy(false);
    QVERIFY(w->isEnabled());
    QVERIFY(!w->isBusy());
    const QColor last = w->lampColour();
    const int phase = w->busyBlinkPhase();
    // 600 ms is three 200 ms busy intervals. An unchanged colour and phase show the blink stopped.
    QTest::qWait(600);
    QCOMPARE(w->lampColour(), last);
    QCOMPARE(w->busyBlinkPhase(), phase);

    // Busy again: the blink goes on from the kept phase.
    w->SetBusy(true);
    QTRY_VERIFY_WITH_TIMEOUT(w->busyBlinkPhase() != phase, 5000);
    // The blink resumes from the kept phase: a kept 1 gives yellow next, a kept 0 gives red.
    QCOMPARE(w->lampColour(), phase == 1 ? clYellow : clRed);
    w->SetBusy(false);
}

void WindowTest::closeRefusedExitCloses() {
    ConfigHome home;
    Window w = createWindow();
    // Both close() and a close event like the one the window manager sends are refused, and the
    // window stays up.
    QVERIFY(!w->close());
    QCloseEvent fromWindowManager;
    QApplication::sendEvent(w.get(), &fromWindowManager);
    QVERIFY(!fromWindowManager.isAccepted());
    QVERIFY(w->isVisible());

    QVERIFY(!ui(*w).btnExit->icon().isNull());
    // Only the Exit button hides the window.
    QTest::mouseClick(ui(*w).btnExit, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QVERIFY(!home.settingsExist());   // nothing is saved at exit
}

void WindowTest::enterPressesTheDefaultButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("pressed");
    // On a control that is not a push button, Return presses btnScan; on another push button, that
    // button is pressed. Key_Enter is the keypad key.
    QTest::newRow("drop-down list") << "cmbAlarm" << int(Qt::Key_Return) << "btnScan";
    QTest::newRow("keypad Enter") << "cmbBaudRate" << int(Qt::Key_Enter) << "btnScan";
    QTest::newRow("edit") << "edCardID" << int(Qt::Key_Return) << "btnScan";
    QTest::newRow("check box") << "chkDO2" << int(Qt::Key_Return) << "btnScan";
    QTest::newRow("the scan button itself") << "btnScan" << int(Qt::Key_Return) << "btnScan";
    QTest::newRow("another button") << "btnSetDate" << int(Qt::Key_Return) << "btnSetDate";
}

void WindowTest::enterPressesTheDefaultButton() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, pressed);
    ConfigHome home;
    BeepRecorder beeps;
    Window w = createWindow();
    QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Every push button is watched, so the check below proves that exactly one click happened and
    // on which button.
    for (QPushButton* b : buttons) spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));

    auto* target = w->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));

    for (qsizetype i = 0; i < buttons.size(); ++i)
        QCOMPARE(spies[size_t(i)]->count(), buttons[i]->objectName() == pressed ? 1 : 0);
}

void WindowTest::statusLineHasABorderAroundALoweredBevel() {
    ConfigHome home;
    Window w = createWindow();
    const QImage image = ui(*w).pnMsg->grab().toImage();
    // The status line is 345 x 40 pixels.
    QCOMPARE(image.size(), QSize(345, 40));
    // From each edge inwards, at the middle of the edge: the single border,
    // the border width in the panel's colour, then the lowered bevel.
    const int midX = image.width() / 2, midY = image.height() / 2;
    const int right = image.width() - 1, bottom = image.height() - 1;
    struct Edge { const char* name; QPoint outer; QPoint inwards; QColor bevel; };
    // Dark top and left with light bottom and right make the bevel look lowered.
    const Edge edges[] = {{"top", {midX, 0}, {0, 1}, clGrayText},
                          {"left", {0, midY}, {1, 0}, clGrayText},
                          {"bottom", {midX, bottom}, {0, -1}, clWhite},
                          {"right", {right, midY}, {-1, 0}, clWhite}};
    for (const Edge& edge : edges) {
        // From the outside in: a 1 px black border, 1 px of the panel colour, the bevel pixel,
        // then panel colour again.
        const QColor layers[] = {clBlack, clActiveCaption, edge.bevel, clActiveCaption};
        for (int depth = 0; depth < 4; ++depth)
            QVERIFY2(image.pixelColor(edge.outer + depth * edge.inwards) == layers[depth],
                     qPrintable(QString("%1 edge, %2 px in: %3").arg(edge.name).arg(depth)
                                    .arg(image.pixelColor(edge.outer + depth * edge.inwards).name())));
    }
}

void WindowTest::scanLooksDefaultUnlessAnotherButtonHasTheFocus() {
    ConfigHome home;
    Window w = createWindow();
    QVERIFY(ui(*w).btnScan->isDefault());
    // Focus moves, in this order; then which button shows as the default.
    const std::pair<const char*, const char*> steps[] = {
        {"btnSetDate", "btnSetDate"}, {"edCardID", "btnScan"}, {"btnExit", "btnExit"},
        {"cmbAlarm", "btnScan"},      {"btnScan", "btnScan"},  {"btnEng", "btnEng"},
        {"chkLock", "btnScan"},       {"btnFactory", "btnFactory"}, {"chkDO3", "btnScan"}};
    const QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
    for (const auto& [focus, shownDefault] : steps) {
        w->findChild<QWidget*>(focus)->setFocus();
        // This confirms setFocus took effect; otherwise the default check would test the wrong
        // case.
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(focus));
        for (QPushButton* button : buttons)
            QVERIFY2(button->isDefault() == (button->objectName() == shownDefault),
                     qPrintable(QString("%1 after the focus went to %2").arg(button->objectName(), focus)));
    }
}

void WindowTest::editsLimitTypingOnly() {
    ConfigHome home;
    // A stored ID of twelve characters is longer than the eight that typing allows.
    home.writeValues({"\"ScanCardID\"=\"1234567890AB\""});
    Window w = createWindow();
    // The stored ID is shown whole and the mirror agrees with it.
    QCOMPARE(ui(*w).edCardID->text(), QString("1234567890AB"));
    QCOMPARE(w.session().settings().scanCardID, std::string("1234567890AB"));

    // Over the limit nothing can be added, but the text can be shortened.
    ui(*w).edCardID->setFocus();
    ui(*w).edCardID->end(false);
    // With the cursor at the end, a typed '7' is rejected because the text is already over the
    // limit.
    QTest::keyClicks(ui(*w).edCardID, "7");
    QCOMPARE(ui(*w).edCardID->text(), QString("1234567890AB"));
    QTest::keyClick(ui(*w).edCardID, Qt::Key_Backspace);
    QCOMPARE(ui(*w).edCardID->text(), QString("1234567890A"));
    // The shortened text is stored at once, without any further action.
    QCOMPARE(home.storedText("ScanCardID"), QString("1234567890A"));

    // Typing stops at 8 in the card ID and at 30 in the command.
    ui(*w).edCardID->clear();
    QTest::keyClicks(ui(*w).edCardID, "ABCDEFGHIJ");
    QCOMPARE(ui(*w).edCardID->text(), QString("ABCDEFGH"));
    QCOMPARE(home.storedText("ScanCardID"), QString("ABCDEFGH"));
    // The Serial page is brought forward so that edCommand is visible and can take the focus.
    ui(*w).pcDefault->setCurrentWidget(ui(*w).tsSerial);
    ui(*w).edCommand->setFocus();
    ui(*w).edCommand->clear();
    // Thirty-five characters are typed and only thirty are kept.
    QTest::keyClicks(ui(*w).edCommand, QString(35, QLatin1Char('Z')));
    QCOMPARE(ui(*w).edCommand->text(), QString(30, QLatin1Char('Z')));
}

void WindowTest::focusStaysWhereItWasAfterAnOperation_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("status");
    // Before any scan: every operation but the scan is refused; the scan finds
    // no port. Enter on a control that is no button presses btnScan.
    const QString refused = "Start Scan Controller!", notFound = "Controller Not Find";
    QTest::newRow("set date") << "btnSetDate" << "btnSetDate" << refused;
    QTest::newRow("alarm") << "btnAlarm" << "btnAlarm" << refused;
    QTest::newRow("card") << "btnSetCard" << "btnSetCard" << refused;
    QTest::newRow("baud rate") << "btnBaudRate" << "btnBaudRate" << refused;
    QTest::newRow("factory") << "btnFactory" << "btnFactory" << refused;
    QTest::newRow("DI/DO") << "btnDIDO" << "btnDIDO" << refused;
    QTest::newRow("auto test") << "btnProcess" << "btnProcess" << refused;
    QTest::newRow("scan") << "btnScan" << "btnScan" << notFound;
    QTest::newRow("scan from the card edit") << "edCardID" << "btnScan" << notFound;
    QTest::newRow("scan from a list") << "cmbAlarm" << "btnScan" << notFound;
}

void WindowTest::focusStaysWhereItWasAfterAnOperation() {
    QFETCH(QString, focus);
    QFETCH(QString, pressed);
    QFETCH(QString, status);
    ConfigHome home;
    BeepRecorder beeps;
    Window w = createWindow();
    auto* target = w->findChild<QWidget*>(focus);
    auto* button = w->findChild<QPushButton*>(pressed);
    QVERIFY(target && button);
    QSignalSpy clicks(button, &QPushButton::clicked), scans(ui(*w).btnScan, &QPushButton::clicked);
    target->setFocus();

    // A second press shows that the focus and the status are the same after a repeat; each press
    // adds one click.
    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), target);
        QCOMPARE(clicks.count(), press);
        QCOMPARE(ui(*w).pnMsg->text(), status);
    }
    // The btnScan spy counts only in the rows that press btnScan, so a refused operation never
    // sets off a scan.
    QCOMPARE(scans.count(), button == ui(*w).btnScan ? 2 : 0);
    // Each press, whether refused or a failed scan, sounds exactly one tone.
    QCOMPARE(beeps.tones.size(), std::size_t(2));
}

void WindowTest::exceptionInHandlerIsShownAndWindowRestored() {
    ConfigHome home;
    Window w = createWindow();
    // A handler that takes the window the way an operation does, then fails.
    auto* failing = new QPushButton("fail", w.get());
    failing->setGeometry(0, 0, 10, 10);
    failing->show();
    QObject::connect(failing, &QPushButton::clicked, [&] {
        w->SetBusy(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The cursor is pushed twice, so overrideCursor() is null afterwards only if every level
        // is undone, not just one.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        throw std::runtime_error("COM port vanished");
    });
    // The answerer collects the texts of message boxes as they are shown.
    MessageBoxAnswerer answerer;
    // A second round shows that after recovering, the same failure is handled the same way again.
    for (int round = 1; round <= 2; ++round) {
        QTest::mouseClick(failing, Qt::LeftButton);
        QCOMPARE(answerer.texts.size(), round);
        QCOMPARE(answerer.texts.last(), QString("COM port vanished"));
        QVERIFY(w->isEnabled());
        QVERIFY(!w->isBusy());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }
    // The program goes on: the next click works as usual.
    QTest::mouseClick(ui(*w).btnEng, Qt::LeftButton);
    QCOMPARE(home.storedText("LanguageFlag"), QString("English"));
}

void WindowTest::outcomeAndRefusalSignals() {
    ConfigHome home;
    BeepRecorder beeps;
    Window w = createWindow();
    QStringList seenAtBeep;
    // The sink replaces the real beep. It records frequency, duration, lamp colour and status text
    // at the moment of the tone.
    w.session().setToneSink([&](int hz, int ms) {
        // Lamp and text are already there when the tone sounds.
        seenAtBeep << QString("%1 %2 %3 %4").arg(hz).arg(ms).arg(w->lampColour().name(), ui(*w).pnMsg->text());
    });
    w->reportOutcome(true, "fine");
    w->reportOutcome(false, "failed");
    ui(*w).btnGB->click();
    w->reportRefusal();
    // Success is 1000 Hz for 300 ms with a yellow lamp; failure is 300 Hz with red. The refusal,
    // after the switch to simplified Chinese, shows message 2 in that language.
    QCOMPARE(seenAtBeep, (QStringList{"1000 300 #ffff00 fine", "300 300 #ff0000 failed",
                                      "300 300 #ff0000 请先扫描控制器!"}));
}

void WindowTest::accessibleNamesAndLampDescription() {
    ConfigHome home;
    Window w = createWindow();
    auto nameOf = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    for (QLabel* label : w->findChildren<QLabel*>())
        if (!label->text().isEmpty()) QCOMPARE(nameOf(label), label->text());
    for (QAbstractButton* button : w->findChildren<QAbstractButton*>())
        if (!button->text().isEmpty()) QCOMPARE(nameOf(button), stripAmpersand(button->text()));
    QCOMPARE(nameOf(ui(*w).btnGB), QString("簡体"));
    QCOMPARE(nameOf(ui(*w).btnBIG5), QString("繁體"));
    // Edits are named by their labels, in the current language; lists by their selection.
    QCOMPARE(nameOf(ui(*w).edCardID), QString("Test Card:"));
    QCOMPARE(nameOf(ui(*w).cmbAlarm), QString("Alarm Off"));
    // After the switch to traditional Chinese, the edit's name follows its label's new text.
    ui(*w).btnBIG5->click();
    QCOMPARE(nameOf(ui(*w).edCardID), QString("測試卡:"));

    // The lamps say their colour and what it means, in the current language;
    // chkLock keeps its caption and says what it does.
    const Controls c = ui(*w);
    auto described = [](QWidget* control) {
        return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Description);
    };
    // Lamps report the Indicator role.
    QCOMPARE(QAccessible::queryAccessibleInterface(c.shComm)->role(), QAccessible::Indicator);
    QCOMPARE(QAccessible::queryAccessibleInterface(c.shDI[0])->role(), QAccessible::Indicator);
    QCOMPARE(described(c.shComm), QString("紅色：尚未找到控制器"));
    QCOMPARE(described(c.shDI[1]), QString("DI2：關（白色）"));
    c.btnEng->click();
    QCOMPARE(described(c.shComm), QString("red: no controller found yet"));
    QCOMPARE(described(c.shDI[1]), QString("DI2: off (white)"));
    // chkLock's caption is its own object name; its meaning is carried by the description.
    QCOMPARE(c.chkLock->text(), QString("chkLock"));
    QCOMPARE(described(c.chkLock), QString("Scan each port at the saved baud rate only"));
    w->reportOutcome(true, "fine");
    QCOMPARE(described(c.shComm), QString("yellow: the last operation succeeded"));
    w->reportRefusal();
    QCOMPARE(described(c.shComm), QString("red: the last operation failed"));

    // Busy: one description for the whole blink, whatever colour it shows.
    w->SetBusy(true);
    const QString busy = "blinking red and yellow: an operation is running";
    QCOMPARE(described(c.shComm), busy);
    QSet<QRgb> colours;
    for (int tick = 0; tick < 4; ++tick) {
        // Calling the slot directly runs four ticks without waiting. Two distinct colours prove
        // the blink alternates while the description stays the same.
        w->tmrBusyTimer();
        colours << c.shComm->brushColor().rgb();
        QCOMPARE(described(c.shComm), busy);
    }
    QCOMPARE(colours.size(), 2);
    w->SetBusy(false);
    // After busy mode, the description follows the lamp's colour again.
    w->setLamp(clYellow);
    QCOMPARE(described(c.shComm), QString("yellow: the last operation succeeded"));
    c.btnGB->click();
    QCOMPARE(described(c.shComm), QString("黄色：上次操作成功"));
    QCOMPARE(described(c.chkLock), QString("扫描时每个串口只用已储存的通讯速度"));
}

void WindowTest::chineseTextsHaveGlyphs() {
    ConfigHome home;
    Window w = createWindow();
    // For each Chinese language, every character of the twenty FormShow texts must be in all four
    // fonts. inFontUcs4 checks the font itself, not a fallback.
    for (QPushButton* button : {ui(*w).btnGB, ui(*w).btnBIG5}) {
        button->click();
        const QStringList texts = formShowTexts(*w);
        const QFont fonts[] = {w->font(), ui(*w).pnVELDO->font(), ui(*w).lblAlarm->font(), ui(*w).pcDefault->font()};
        for (const QFont& font : fonts) {
            const QFontMetrics metrics(font);
            for (const QString& text : texts)
                for (char32_t c : text.toUcs4())
                    QVERIFY2(metrics.inFontUcs4(c),
                             qPrintable(QString("no glyph for %1 in %2").arg(QString::fromUcs4(&c, 1), text)));
        }
    }
    // Status texts of the operations go to pnMsg.
    const QFontMetrics status(ui(*w).pnMsg->font());
    // Languages 1 and 2 only: every catalogue message must be drawable in pnMsg's font.
    for (int language = 1; language <= 2; ++language)
        for (int message = 0; message < MessageCount; ++message)
            for (char32_t c : catalogueText(message, language).toUcs4())
                QVERIFY2(status.inFontUcs4(c), qPrintable(catalogueText(message, language)));
    // So do the reasons of failures, with every choice of advice, and the
    // scan's progress; tooltips use the application's font.
    QStringList reasons;
    for (int language = 1; language <= 2; ++language) {
        // The loop runs over the enum values from NoSuchPort to Stopped, so it covers every error
        // only if those values are contiguous.
        for (int error = int(LinkError::NoSuchPort); error <= int(LinkError::Stopped); ++error) {
            struct Facts {
                const char* group;
                std::vector<PortHolder> holders;
                bool inGroup;
                bool likelyModemManager;
            };
            // The five sets give reasons with named holders in a group, with a holder running as
            // root, with the user already in the group, with the service likely, and with nothing
            // known.
            const Facts choices[] = {{"dialout", {{1, "minicom"}, {3, "qx530config", true}}, false, false},
                                     {"root", {{2, "ModemManager"}}, false, false},
                                     {"dialout", {{0, ""}}, true, false},
                                     {"", {}, false, true},
                                     {"", {}, false, false}};
            for (const Facts& facts : choices) {
                LinkFailure failure;
                failure.error = LinkError(error);
                failure.group = facts.group;
                failure.holders = facts.holders;
                failure.userInGroup = facts.inGroup;
                failure.modemManagerLikely = facts.likelyModemManager;
                reasons << reasonText(failure, language);
            }
        }
        ScanSummaryFacts facts;
        // One port is tried, BoxTicked limits the scan to the single setting, and one port is out
        // of reach. The summary is split into lines so that each line is checked.
        facts.ports = {ops::PortTry{1, {}}};
        facts.stopped = true;
        facts.limit = SettingLimit::BoxTicked;
        facts.onlySetting = "19200,e,8,1";
        facts.beyondReach = {"COM17"};
        reasons << scanSummaryText(facts, language).split('\n');
        facts.stopped = false;   // the setting's line is left out of a stopped scan
        reasons << scanSummaryText(facts, language).split('\n') << scanProgressText(7, 3, language);
    }
    // Texts are checked in pnMsg's font and in the application font that tooltips use.
    for (const QFontMetrics& metrics : {status, QFontMetrics(QApplication::font())})
        for (const QString& text : reasons)
            for (char32_t c : text.toUcs4())
                QVERIFY2(metrics.inFontUcs4(c),
                         qPrintable(QString("no glyph for %1 in %2").arg(QString::fromUcs4(&c, 1), text)));
    // The two language pictures.
    QFont picture(cjkPictureFamily());
    // The pictures of the two language buttons need these four characters in the CJK family at 15
    // px.
    picture.setPixelSize(15);
    for (char32_t c : QStringLiteral("簡体繁體").toUcs4()) QVERIFY(QFontMetrics(picture).inFontUcs4(c));
}

// The two old font names must reach the sans-serif family of the look: a
// missing family falls back to the CJK font for every Latin text.
void WindowTest::latinTextsUseTheSansFont() {
    ConfigHome home;
    Window w = createWindow();
    // The family must exist. Otherwise every widget below would fail with a less clear message.
    QVERIFY2(QFontDatabase::hasFamily(QString::fromLatin1(SansFamily)), SansFamily);
    QList<QWidget*> widgets = w->findChildren<QWidget*>();
    // The window itself is checked along with all its children.
    widgets << w.get();
    for (QWidget* widget : widgets) {
        // QFontInfo reports the family actually matched, not the one requested.
        const QFontInfo resolved(widget->font());
        QVERIFY2(resolved.family() == QLatin1String(SansFamily),
                 qPrintable(widget->objectName() + " resolves to " + resolved.family()));
    }
}

// FormShow runs at the first showing only: showing the window again (after
// it was minimised or hidden) leaves the texts an operation wrote.
void WindowTest::restoringTheWindowKeepsItsTexts() {
    ConfigHome home;
    Window w = createWindow();
    // These texts stand for what an operation writes. Minimising, restoring, hiding and showing
    // again must not replace them.
    ui(*w).pnMsg->setText("Set Date Time Ok");
    ui(*w).pnSerial->setText("QX530RM_  ID : 07");
    w->showMinimized();
    // Lets the minimise take effect before the window is restored.
    QCoreApplication::processEvents();
    w->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(ui(*w).pnMsg->text(), QString("Set Date Time Ok"));
    QCOMPARE(ui(*w).pnSerial->text(), QString("QX530RM_  ID : 07"));
}

// Before FormShow the design captions carry five accelerators; after it only
// "Set &Baud Rate" keeps its own.
void WindowTest::accelerators() {
    ConfigHome home;
    BeepRecorder beeps;
    Window w = createWindow(false);
    const std::pair<const char*, const char*> design[] = {
        {"btnScan", "&Scan Controller"}, {"btnBaudRate", "Set &Baud Rate"}, {"btnProcess", "&Auto Test"},
        {"btnFactory", "(Factory &Default)"}, {"btnExit", "&Exit"}};
    for (const auto& [name, caption] : design)
        QCOMPARE(w->findChild<QPushButton*>(name)->text(), QString(caption));
    w->show();
    w->activateWindow();
    // Alt mnemonics reach the buttons only while the window is active.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    for (QPushButton* button : w->findChildren<QPushButton*>())
        QCOMPARE(button->text().contains('&'), button == ui(*w).btnBaudRate);

    QList<QPushButton*> buttons = w->findChildren<QPushButton*>();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* b : buttons) spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
    for (Qt::Key key : {Qt::Key_S, Qt::Key_A, Qt::Key_D, Qt::Key_E, Qt::Key_B})
        QTest::keyClick(w.get(), key, Qt::AltModifier);
    QTest::qWait(300);   // a mnemonic presses its button with a short animation
    for (qsizetype i = 0; i < buttons.size(); ++i)
        QVERIFY2(spies[size_t(i)]->count() == (buttons[i] == ui(*w).btnBaudRate ? 1 : 0),
                 qPrintable(buttons[i]->objectName()));
    QVERIFY(w->isVisible());
}

// Tab walks the controls in the order of the window's control list, the scan
// first; controls of the hidden tab page are left out.
void WindowTest::tabOrder() {
    ConfigHome home;
    Window w = createWindow();
    const QStringList listed{"btnScan",  "cmbBaudRate", "chkLock",   "btnBaudRate", "btnSetDate",
                             "cmbAlarm", "btnAlarm",    "edCardID",  "btnSetCard",  "chkDO1",
                             "chkDO2",   "chkDO3",      "chkDO4",    "btnProcess",  "btnDIDO",
                             "pcDefault", "btnFactory", "edCommand", "edRecCommand", "btnCommand",
                             "btnEng",   "btnGB",       "btnBIG5",   "btnExit"};
    for (QWidget* page : {ui(*w).tsDefault, ui(*w).tsSerial}) {
        ui(*w).pcDefault->setCurrentWidget(page);
        QStringList expected;
        for (const QString& name : listed) {
            QWidget* control = w->findChild<QWidget*>(name);
            // isVisibleTo skips controls on the hidden page, and pcDefault itself stays in.
            if (!control->isVisibleTo(w.get())) continue;
            expected << name;
        }
        // Starts from btnScan and presses Tab once per expected control.
        ui(*w).btnScan->setFocus();
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            // The page control takes the focus on its tab bar.
            visited << (ui(*w).pcDefault->isAncestorOf(focus) && qobject_cast<QTabBar*>(focus) ? QString("pcDefault")
                                                                                          : focus->objectName());
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(visited, expected);
        // The last Tab wraps around to btnScan.
        QCOMPARE(QApplication::focusWidget(), ui(*w).btnScan);   // and round again
    }
}

// Exit ends the message loop, and the program returns 0.
void WindowTest::exitEndsTheLoopWithStatusZero() {
    ConfigHome home;
    Window w = createWindow();
    QApplication::setQuitOnLastWindowClosed(true);
    // The zero-delay shot runs only once exec() has started the loop, so the click happens inside
    // it.
    QTimer::singleShot(0, ui(*w).btnExit, [&] { QTest::mouseClick(ui(*w).btnExit, Qt::LeftButton); });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    // If Exit never ends the loop, it ends after 10 s with status 99 and the comparison fails
    // instead of hanging.
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    failsafe.start(10000);
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(false);
    QCOMPARE(status, 0);
    QVERIFY(!w->isVisible());
}

QX_GUI_TEST_MAIN(WindowTest)
#include "test_window.moc"
