// The single-shot operations and the console against a simulated controller:
// what goes on the line, in order, and what the window shows.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/colours.h"
#include "link/link.h"
#include "support_sim.h"

using guitest::ui;

using Payloads = std::vector<std::string>;
using Handler = void (TfrmModule::*)();
// Registers the member-function pointer type with Qt's metatype system, so data rows can carry a
// handler in a QTest column and QFETCH can take it back out. Each test then calls it on the window
// as (form.*handler)().
Q_DECLARE_METATYPE(Handler)

namespace {

// The two command letters of each payload, after the controller's ID.
QStringList commandCodes(const Payloads& payloads) {
    // Takes characters 2 and 3 of each payload, skipping the two-character ID in front. For
    // example, "01JF3" gives "JF", and a bare "01" gives an empty string because substr at the end
    // of the string is allowed.
    QStringList codes;
    for (const std::string& payload : payloads) codes << QString::fromStdString(payload.substr(2, 2));
    return codes;
}

// A clock setting is "01AA" followed by exactly 14 digits, 18 characters in all. These are the
// yyyyMMddhhmmss fields that setDateSendsLocalTime parses.
bool isClockSetting(const std::string& payload) {
    if (payload.size() != 18 || payload.compare(0, 4, "01AA") != 0) return false;
    // Searching for a non-digit from position 4 returns npos only when every character after
    // "01AA" is a digit.
    return payload.find_first_not_of("0123456789", 4) == std::string::npos;
}

}  // namespace

// Each slot builds its own SimBench and simulated controller, so no state carries from one test or
// data row to the next.
class OperationsTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeScan_data();
    void refusedBeforeScan();
    void silentControllerGetsExactlyTwoClockReads_data();
    void silentControllerGetsExactlyTwoClockReads();
    void setDateSendsLocalTime();
    void clockReadOfWrongLengthSkipsTheCommand_data();
    void clockReadOfWrongLengthSkipsTheCommand();
    void alarmSendsTheSelectedKind();
    void cardRecordCarriesTheTypedId_data();
    void cardRecordCarriesTheTypedId();
    void cardNotSentWhenReaderFails();
    void factorySeriesInOrderWithTheWindowHeld();
    void factoryRetriesTheWholeSeries();
    void factoryLeavesTheProgramTalkingAtTheDefault();
    void baudRateChangesTheSettingInUse_data();
    void baudRateChangesTheSettingInUse();
    void baudRateFailureKeepsTheSetting();
    void consoleShowsTheWholeReply();
    void consoleEmptyTextAndSilence();
    void enterRepeatsTheOperationThatHasTheFocus_data();
    void enterRepeatsTheOperationThatHasTheFocus();
};

void OperationsTest::refusedBeforeScan_data() {
    QTest::addColumn<Handler>("handler");
    QTest::newRow("set date") << &TfrmModule::btnSetDateClick;
    QTest::newRow("alarm") << &TfrmModule::btnAlarmClick;
    QTest::newRow("card") << &TfrmModule::btnSetCardClick;
    QTest::newRow("factory") << &TfrmModule::btnFactoryClick;
    QTest::newRow("baud rate") << &TfrmModule::btnBaudRateClick;
    QTest::newRow("console") << &TfrmModule::btnCommandClick;
}

// No scanAndForget here, so the session knows no controller. Every handler must refuse without
// sending anything or opening the port, and must leave the window enabled with no override cursor.
// It must also give the one short error tone.
void OperationsTest::refusedBeforeScan() {
    QFETCH(Handler, handler);
    SimBench bench;
    auto& sim = bench.addController();
    TfrmModule& form = bench.window();
    // Index 2 is set first, so the factory row's move to index 5 shows up as a change.
    ui(form).cmbBaudRate->setCurrentIndex(2);
    (form.*handler)();

    QVERIFY(sim.payloads().empty());
    QVERIFY(!form.link().isOpen());
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.status(), QString("Start Scan Controller!"));
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QVERIFY(form.isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // The factory default moves the list to its setting even when refused.
    const bool factory = handler == &TfrmModule::btnFactoryClick;
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), factory ? 5 : 2);
}

void OperationsTest::silentControllerGetsExactlyTwoClockReads_data() {
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QString>("error");
    QTest::newRow("set date") << &TfrmModule::btnSetDateClick << "Set Date Time Error";
    QTest::newRow("alarm") << &TfrmModule::btnAlarmClick << "Set Controller Alarm Test Error";
    QTest::newRow("card") << &TfrmModule::btnSetCardClick << "Add Reader and Card Error";
    QTest::newRow("baud rate") << &TfrmModule::btnBaudRateClick << "Set Module BaudRate Error";
    // Two for its date step, two for its own series, and nothing after them.
    QTest::newRow("factory") << &TfrmModule::btnFactoryClick << "Set Factory Default Error";
}

// With "AB" unanswered, each operation's opening clock read fails and is tried once more, which
// gives two reads. Nothing else is sent after that. The factory default runs a date step before
// its own series, and each fails the same way, so it sends four reads and sounds two error tones.
void OperationsTest::silentControllerGetsExactlyTwoClockReads() {
    QFETCH(Handler, handler);
    QFETCH(QString, error);
    const bool factory = handler == &TfrmModule::btnFactoryClick;
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.setBehaviour("AB", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    (form.*handler)();

    const Payloads twoReads{"01AB", "01AB"};
    const Payloads fourReads{"01AB", "01AB", "01AB", "01AB"};
    // The payload vectors are turned into lists with toList so that QCOMPARE can print both sides
    // when they differ.
    QCOMPARE(toList(sim.payloads()), toList(factory ? fourReads : twoReads));
    QCOMPARE(bench.status(), error);
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), factory ? (Tones{{300, 300}, {300, 300}}) : (Tones{{300, 300}}));
    QVERIFY(form.isEnabled());
    QVERIFY(!form.link().isOpen());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Setting the date sends a clock read and then one clock setting. The time in the setting must be
// the local time now.
void OperationsTest::setDateSendsLocalTime() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    const QString dateBefore = ui(form).pnDate->text();
    form.btnSetDateClick();

    const Payloads sent = sim.payloads();
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent[0], std::string("01AB"));
    QVERIFY2(isClockSetting(sent[1]), sent[1].c_str());
    // substr(4) drops the "01AA" prefix and leaves the yyyyMMddhhmmss digits.
    const QDateTime sentTime = QDateTime::fromString(QString::fromStdString(sent[1].substr(4)), "yyyyMMddhhmmss");
    // The 120-second window lets a slow run pass, while still catching a wrong time zone or field
    // order.
    QVERIFY(qAbs(sentTime.secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(bench.status(), QString("Set Date Time Ok"));
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    // The date shown in pnDate is not refreshed by setting the clock.
    QCOMPARE(ui(form).pnDate->text(), dateBefore);
}

void OperationsTest::clockReadOfWrongLengthSkipsTheCommand_data() {
    QTest::addColumn<int>("fault");
    // The fault is carried as an int and cast back with sim::Fault(fault) in the test. The row
    // names give the reply lengths these faults produce.
    QTest::newRow("25 bytes") << int(sim::Fault::ShortLength);
    QTest::newRow("27 bytes") << int(sim::Fault::WrongLength);
}

void OperationsTest::clockReadOfWrongLengthSkipsTheCommand() {
    QFETCH(int, fault);
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.setBehaviour("AB", {sim::Fault(fault)});
    bench.window().btnSetDateClick();

    // A clock reply of the wrong length counts as a failed attempt. The read is retried, and the
    // "AA" setting never goes out.
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", "01AB"}));
    QCOMPARE(bench.status(), QString("Set Date Time Error"));
}

void OperationsTest::alarmSendsTheSelectedKind() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    // The payload is "01JF" followed by the selected index. Index 3 sends "01JF3" and index 0
    // sends "01JF0", each after its own clock read.
    ui(form).cmbAlarm->setCurrentIndex(3);   // Fire Alarm
    form.btnAlarmClick();
    ui(form).cmbAlarm->setCurrentIndex(0);   // Alarm Off
    form.btnAlarmClick();

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", "01JF3", "01AB", "01JF0"}));
    QCOMPARE(bench.status(), QString("Set Controller Alarm Test Ok"));
    QCOMPARE(bench.tones(), (Tones{{1000, 300}, {1000, 300}}));
}

// The record is the fixed prefix "01HA000100000000", then the card ID exactly as typed, then
// "010XXXX0". The ID is not padded, so the record's length follows the ID's length. For example,
// the empty ID gives a 24-character record.
void OperationsTest::cardRecordCarriesTheTypedId_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("record");
    QTest::newRow("8") << "12345678" << false << "01HA00010000000012345678010XXXX0";
    QTest::newRow("4") << "1234" << false << "01HA0001000000001234010XXXX0";
    QTest::newRow("empty") << "" << false << "01HA000100000000010XXXX0";
    // The length limit is for typing: a longer stored ID is shown and sent whole.
    QTest::newRow("10, stored") << "1234567890" << true << "01HA0001000000001234567890010XXXX0";
}

void OperationsTest::cardRecordCarriesTheTypedId() {
    QFETCH(QString, card);
    QFETCH(bool, stored);
    QFETCH(QString, record);
    SimBench bench;
    auto& sim = bench.addController();
    // A settings line written before the scan puts the ID into edCardID on load. This way a
    // 10-digit ID reaches the field without passing through typing.
    if (stored) bench.writeSettings({"\"ScanCardID\"=\"" + card + "\""});
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).pnMsg->setText("before");
    if (!stored) ui(form).edCardID->setText(card);
    QCOMPARE(ui(form).edCardID->text(), card);
    form.btnSetCardClick();

    // The reader step "DCA11" always comes between the clock read and the card record.
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", "01DCA11", record.toStdString()}));
    QCOMPARE(bench.status(), QString("Add Reader and Card Ok"));
    QCOMPARE(bench.lamp(), clYellow);
}

// With the reader step unanswered, the whole attempt repeats from its clock read, and the "HA"
// record is never sent.
void OperationsTest::cardNotSentWhenReaderFails() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.setBehaviour("DCA11", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    ui(form).pnMsg->setText("before");
    QString shownDuringRun;
    bench.whileRunning([&] { form.btnSetCardClick(); },
                       [&] { if (sim.payloads().size() == 2) shownDuringRun = bench.status(); });

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", "01DCA11", "01AB", "01DCA11"}));
    QCOMPARE(shownDuringRun, QString("before"));   // no start text of its own
    QCOMPARE(bench.status(), QString("Add Reader and Card Error"));
}

// The factory default first sets the date, so sent[0] is a clock read and sent[1] a clock setting.
// Its six-command series follows.
void OperationsTest::factorySeriesInOrderWithTheWindowHeld() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).cmbBaudRate->setCurrentIndex(2);
    bool enabledDuringSeries = false;
    bool cursorLostDuringSeries = false;
    bench.whileRunning([&] { form.btnFactoryClick(); }, [&] {
        // From the series' first payload until the eighth is sent, every sample must find the
        // window disabled and the hourglass up.
        if (sim.payloads().size() >= 2 && sim.payloads().size() < 8) {
            enabledDuringSeries |= form.isEnabled();
            cursorLostDuringSeries |= QApplication::overrideCursor() == nullptr;
        }
    });

    const Payloads sent = sim.payloads();
    QCOMPARE(sent.size(), std::size_t(8));
    QVERIFY(isClockSetting(sent[1]));
    QCOMPARE(toList(Payloads(sent.begin() + 2, sent.end())),
             toList(Payloads{"01AB", "01DCA11", "01IH", "01JD", "01HK", "01AE5"}));
    QVERIFY(!enabledDuringSeries);
    QVERIFY(!cursorLostDuringSeries);
    // A successful factory default leaves the baud-rate list at index 5.
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 5);
    QCOMPARE(bench.status(), QString("Set Factory Default Ok"));
    QCOMPARE(bench.tones(), (Tones{{1000, 300}, {1000, 300}}));
    QVERIFY(form.isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void OperationsTest::factoryRetriesTheWholeSeries() {
    SimBench bench;
    auto& sim = bench.addController(3, 5);
    bench.scanAndForget();
    // These behaviours make the series fail once and then succeed. The test shows that a failure
    // repeats the whole six-command series from its clock read, not only the failed command.
    sim.setBehaviour("AE", {sim::Fault::Silent, 0, 1});
    sim.setBehaviour("IH", {sim::Fault::Silent});
    bench.window().btnFactoryClick();

    const Payloads series{"01AB", "01DCA11", "01IH", "01JD", "01HK", "01AE5"};
    Payloads expected = series;
    // The expected payloads are the series twice. The date step's two payloads are skipped with
    // begin() + 2.
    expected.insert(expected.end(), series.begin(), series.end());
    const Payloads sent = sim.payloads();
    QCOMPARE(toList(Payloads(sent.begin() + 2, sent.end())), toList(expected));
    QCOMPARE(bench.status(), QString("Set Factory Default Ok"));
}

void OperationsTest::factoryLeavesTheProgramTalkingAtTheDefault() {
    // Found at 57600: a successful factory default leaves the controller at
    // "19200,e,8,1", and the program follows it there.
    SimBench bench;
    // The stored setting says index 8 at "57600,n,8,1". After the factory default, both the
    // session and the simulated controller must be at index 5.
    auto& sim = bench.addController(3, 8);
    bench.writeSettings({"\"ScanBaudRateNo\"=dword:00000008", "\"ScanBaudRate\"=\"57600,n,8,1\""});
    bench.scanAndForget();
    bench.window().btnFactoryClick();
    QCOMPARE(bench.status(), QString("Set Factory Default Ok"));
    QCOMPARE(bench.window().session().settings().scanBaudRateNo, 5);
    QCOMPARE(bench.window().session().settings().scanBaudRate, std::string("19200,e,8,1"));
    QCOMPARE(sim.settingIndex(), 5);

    sim.clearLog();
    bench.window().btnSetDateClick();
    QCOMPARE(bench.status(), QString("Set Date Time Ok"));
    // The first frame of the next operation is logged at 19200 baud. This shows the program
    // switched its own line to follow the controller.
    QCOMPARE(sim.log().front().baud, 19200);
}

// The index is sent as one hex digit after "AE": 9 gives '9', 10 gives 'A', and 11 gives 'B'. This
// is why the rows are named by that digit.
void OperationsTest::baudRateChangesTheSettingInUse_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("setting");
    QTest::newRow("9") << 9 << "01AE9" << "57600,e,8,1";
    QTest::newRow("A") << 10 << "01AEA" << "115200,n,8,1";
    QTest::newRow("B") << 11 << "01AEB" << "115200,e,8,1";
}

void OperationsTest::baudRateChangesTheSettingInUse() {
    QFETCH(int, index);
    QFETCH(QString, payload);
    QFETCH(QString, setting);
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    const QString stored = bench.settingsText();
    TfrmModule& form = bench.window();
    ui(form).cmbBaudRate->setCurrentIndex(index);
    // The slow reply gives whileRunning time to sample the status while the operation is still
    // running.
    sim.setBehaviour("AB", {sim::Fault::None, 20});   // a reply that takes a while, as on a real line
    QStringList shown;
    bench.whileRunning([&] { form.btnBaudRateClick(); },
                       [&] { if (!shown.contains(bench.status())) shown << bench.status(); });

    QVERIFY(shown.contains("Set Module BaudRate = " + setting));
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", payload.toStdString()}));
    QCOMPARE(bench.status(), QString("Set Module BaudRate Ok"));
    QCOMPARE(form.session().settings().scanBaudRateNo, index);
    QCOMPARE(QString::fromStdString(form.session().settings().scanBaudRate), setting);
    QCOMPARE(bench.settingsText(), stored);   // only a scan stores the setting

    sim.clearLog();
    form.btnSetDateClick();   // the next operation talks at the new setting
    QCOMPARE(bench.status(), QString("Set Date Time Ok"));
    // section(',', 0, 0) keeps the text before the first comma, so "57600,e,8,1" gives 57600.
    QCOMPARE(sim.log().front().baud, setting.section(',', 0, 0).toInt());
}

void OperationsTest::baudRateFailureKeepsTheSetting() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.setBehaviour("AE", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    ui(form).cmbBaudRate->setCurrentIndex(6);
    form.btnBaudRateClick();

    // The controller switched but its reply was lost: the second attempt's
    // clock read at the old setting goes unanswered.
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AB", "01AE6", "01AB"}));
    QCOMPARE(bench.status(), QString("Set Module BaudRate Error"));
    // The index and setting stay at the scan's values, 5 and "19200,e,8,1". A failed change must
    // not take on the selected index 6.
    QCOMPARE(form.session().settings().scanBaudRateNo, 5);
    QCOMPARE(form.session().settings().scanBaudRate, std::string("19200,e,8,1"));
}

// The console first sends the "AC" answer check and then the typed command, prefixed with the ID.
void OperationsTest::consoleShowsTheWholeReply() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    form.btnCommandClick();   // "AB" as the window opens

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AC", "01AB"}));
    QCOMPARE(bench.status(), QString("Test Command Ok."));
    const QString shown = ui(form).edRecCommand->text();
    // The reply is shown in full, 26 characters, with control bytes mapped to the Unicode Control
    // Pictures block at 0x2400 plus the byte. ETX 0x03 becomes 0x2403, CR 0x0D becomes 0x240D, and
    // EOT 0x04 becomes 0x2404.
    QCOMPARE(shown.size(), 26);
    QCOMPARE(shown.front(), QChar(0x2403));   // ETX made visible
    QCOMPARE(shown.back(), QChar(0x240D));    // CR made visible
    QVERIFY(shown.contains(QChar(0x2404)));   // EOT
    // Wider than the field: its beginning is what shows.
    QVERIFY(ui(form).edRecCommand->fontMetrics().horizontalAdvance(shown) > ui(form).edRecCommand->width());
    // The cursor is at position 0, so the start of the reply is visible even though the text is
    // wider than the field.
    QCOMPARE(ui(form).edRecCommand->cursorPosition(), 0);
}

void OperationsTest::consoleEmptyTextAndSilence() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).edCommand->clear();
    form.btnCommandClick();
    // An empty command still goes out as the bare ID "01", and an answered reply counts as
    // success.
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AC", "01"}));
    QCOMPARE(bench.status(), QString("Test Command Ok."));
    QVERIFY(!ui(form).edRecCommand->text().isEmpty());

    // Silence: two attempts, each with its answer check, and the reply field
    // emptied although the press before had filled it.
    sim.clearLog();
    // The "*" pattern silences every command, including the answer check.
    sim.setBehaviour("*", {sim::Fault::Silent});
    ui(form).edCommand->setText("ZZ");
    form.btnCommandClick();
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01AC", "01ZZ", "01AC", "01ZZ"}));
    QCOMPARE(bench.status(), QString("Test Command Error!"));
    QVERIFY(ui(form).edRecCommand->text().isEmpty());
    QCOMPARE(bench.lamp(), clRed);
}


void OperationsTest::enterRepeatsTheOperationThatHasTheFocus_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("codes");
    // These are the two-letter codes one run of each button sends. Every run begins with its
    // check, either "AB" or "AC".
    QTest::newRow("set date") << "btnSetDate" << QStringList{"AB", "AA"};
    QTest::newRow("alarm") << "btnAlarm" << QStringList{"AB", "JF"};
    QTest::newRow("console") << "btnCommand" << QStringList{"AC", "AB"};
}

// Reached with Tab and pressed with Enter, an operation keeps the focus on its
// button: the next Enter runs it again instead of starting a scan.
void OperationsTest::enterRepeatsTheOperationThatHasTheFocus() {
    QFETCH(QString, button);
    QFETCH(QStringList, codes);
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    auto* target = form.findChild<QPushButton*>(button);
    QVERIFY(target);
    // The console button lies on the tsSerial page, so that page is shown first to make the button
    // reachable by Tab.
    if (target == ui(form).btnCommand) ui(form).pcDefault->setCurrentWidget(ui(form).tsSerial);
    form.activateWindow();
    ui(form).btnScan->setFocus();
    // Tab is pressed from btnScan until the target has focus. There are at most 30 presses, so an
    // unreachable button ends in the failed comparison below rather than an endless loop.
    for (int tabs = 0; tabs < 30 && QApplication::focusWidget() != target; ++tabs)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);

    for (int press = 1; press <= 2; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), target);
        QStringList expected;
        // After press n, the payloads must hold the codes n times. Each Return runs the operation
        // once and leaves the focus on its button.
        for (int run = 0; run < press; ++run) expected << codes;
        QCOMPARE(commandCodes(sim.payloads()), expected);
    }
    // One success tone is expected per press, two in all.
    QCOMPARE(bench.tones(), (Tones{{1000, 300}, {1000, 300}}));
}

QX_GUI_TEST_MAIN(OperationsTest)
#include "test_operations.moc"
