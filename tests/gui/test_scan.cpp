// The scan against simulated controllers: where it looks, what it stores,
// what it shows, and how each way of failing ends.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>

#include "app/beep.h"
#include "app/colours.h"
#include "app/shape.h"
#include "link/link.h"
#include "support_sim.h"
#include "test_machine.h"
#include "../network/one_at_a_time_server.h"
#include "../network/ser2net_server.h"
#include "../ops/scripted_controller.h"

using guitest::ui;

using Payloads = std::vector<std::string>;

class ScanTest : public QObject {
    Q_OBJECT
private slots:
    void firstScanStartsAtCom1AndIdentifies();
    void foundInQuickTryStoresNothing();
    void fullScanStepsThroughSettingsAndSavesBeforeIdentifying();
    void lockedScanTriesOnlyTheRememberedSetting();
    void lockedScanThatFindsNothingSaysWhyBesideTheWindow();
    void anEmptyMapByHandLeadsTheReason();
    void sharedLineSaysWhyNothingWasFoundAndHowToReachIt();
    void findReplyOfWrongLengthIsNoFind();
    void silentSerialNumberStillIdentifies();
    void modelReadFailingOnceOrTwice_data();
    void modelReadFailingOnceOrTwice();
    void notFound();
    void panelsFillBetweenTheExchangesOnAFakeClock();
    void escStopsTheScanAfterTheTryUnderWay();
    void findsAUsbAdapterThroughTheAutomaticMap();
    void findsAControllerBehindSer2netByItsNetworkComNumber();
    void networkPortIsOneConnectionPerOperation();
};

void ScanTest::firstScanStartsAtCom1AndIdentifies() {
    SimBench bench;
    auto& sim = bench.addController(3, 5, "07");
    TfrmModule& form = bench.window();
    form.btnScanClick();

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"00AC", "07DB", "07AS", "07AB"}));
    QVERIFY(form.session().controllerFound());
    QCOMPARE(QString::fromStdString(form.session().controller()->id), QString("07"));
    QCOMPARE(bench.status(), QString("Get Controller Info Ok. (COM : #3)"));
    QVERIFY(ui(form).pnSerial->text().endsWith("  ID : 07"));
    QVERIFY(ui(form).pnVersion->text().startsWith("VER : "));
    QVERIFY(ui(form).pnSN->text().startsWith("S / N : "));
    QCOMPARE(ui(form).pnDate->text().size(), 20);
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    QVERIFY(!form.isBusy());
    QVERIFY(form.isEnabled());
    QVERIFY(bench.settingsText().contains("\"ScanCommNo\"=dword:00000003"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRateNo\"=dword:00000005"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRate\"=\"19200,e,8,1\""));
}

void ScanTest::foundInQuickTryStoresNothing() {
    SimBench bench;
    auto& sim = bench.addController(5, 4);
    bench.writeSettings({"\"ScanCommNo\"=dword:00000005", "\"ScanBaudRateNo\"=dword:00000004",
                         "\"ScanBaudRate\"=\"19200,n,8,1\""});
    const QString before = bench.settingsText();
    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();

    QVERIFY(form.session().controllerFound());
    QCOMPARE(sim.payloads().front(), std::string("00AC"));
    QCOMPARE(sim.payloads().size(), std::size_t(4));
    QCOMPARE(bench.settingsText(), before);
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 4);
}

void ScanTest::fullScanStepsThroughSettingsAndSavesBeforeIdentifying() {
    // Parity cannot be seen on a pseudo-terminal, so the simulator sits at an
    // "n" setting, which the scan reaches first among the two of its speed.
    SimBench bench;
    auto& sim = bench.addController(3, 8);
    sim.setBehaviour("DB", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();

    // Settings 0..7 were tried twice each at their own speeds, then 8 answered.
    const auto log = sim.log();
    QVERIFY(log.size() >= 17);
    const int speeds[] = {4800, 4800, 9600, 9600, 19200, 19200, 38400, 38400};
    for (int i = 0; i < 16; ++i) QCOMPARE(log[i].baud, speeds[i / 2]);
    QCOMPARE(log[16].baud, 57600);
    QCOMPARE(log[17].payload, std::string("01DB"));

    // Saved at the find, kept although the identification then failed.
    QVERIFY(bench.settingsText().contains("\"ScanCommNo\"=dword:00000003"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRateNo\"=dword:00000008"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRate\"=\"57600,n,8,1\""));
    QVERIFY(!form.session().controllerFound());
    QCOMPARE(bench.status(), QString("Get Controller Info Error. (COM : #3)"));
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
}

void ScanTest::lockedScanTriesOnlyTheRememberedSetting() {
    SimBench bench;
    auto& silent = bench.addController(2, 11);   // another speed: never answers here
    auto& sim = bench.addController(6, 7);
    bench.writeSettings({"\"ScanBaudRateNo\"=dword:00000007", "\"ScanBaudRate\"=\"38400,e,8,1\""});
    TfrmModule& form = bench.window();
    QVERIFY(ui(form).chkLock->isChecked());
    form.btnScanClick();

    QCOMPARE(silent.log().size(), std::size_t(2));
    QCOMPARE(silent.log()[0].baud, 38400);
    QCOMPARE(sim.payloads().front(), std::string("00AC"));
    QCOMPARE(sim.log().front().baud, 38400);
    QVERIFY(form.session().controllerFound());
    QVERIFY(bench.settingsText().contains("\"ScanCommNo\"=dword:00000006"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRateNo\"=dword:00000007"));
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 7);
}

// The saved setting and the controller's differ: with the box ticked the scan
// finds nothing, and its reason leads with the one setting tried and how to
// try all twelve. The reason pops up beside the window, where every control
// stays where a click lands, and so does it when the mouse rests on the panel.
void ScanTest::lockedScanThatFindsNothingSaysWhyBesideTheWindow() {
    SimBench bench;
    bench.addController(3, 6);   // 38400,n,8,1; the saved setting is the default 19200,e,8,1
    TfrmModule& form = bench.window();
    QVERIFY(ui(form).chkLock->isChecked());
    form.btnScanClick();
    QCOMPARE(bench.status(), QString("Controller Not Find"));

    const QString note = ui(form).pnMsg->toolTip();
    QCOMPARE(ui(form).pnMsg->accessibleDescription(), note);
    const QStringList lines = note.split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString("Only the line setting 19200,e,8,1 was tried, because the box beside \"Baud Rate\" "
                               "is ticked: untick it and scan again to try all twelve."));
    QVERIFY2(lines[1].startsWith("COM3"), qPrintable(lines[1]));
    QCOMPARE(lines[2], QString("COM1-2, COM4-16: no such port"));

    const auto tip = [] () -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible()) return top;
        return nullptr;
    };
    const auto everyControlTakesItsClick = [&] {
        QWidget* shown = tip();
        QVERIFY2(shown, "the reason did not pop up");
        QVERIFY2(!shown->frameGeometry().intersects(form.frameGeometry()), "the tooltip covers the window");
        for (QWidget* control : form.findChildren<QWidget*>()) {
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus) continue;
            const QPoint centre = control->mapToGlobal(control->rect().center());
            QWidget* under = QApplication::widgetAt(centre);
            QVERIFY2(under && under->window() == &form, qPrintable(control->objectName()));
        }
        // A click on the box, where the person sees it, reaches the box.
        QWidget* box = QApplication::widgetAt(ui(form).chkLock->mapToGlobal(ui(form).chkLock->rect().center()));
        QCOMPARE(box, static_cast<QWidget*>(ui(form).chkLock));
        const bool before = ui(form).chkLock->isChecked();
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(ui(form).chkLock->isChecked(), !before);
    };
    everyControlTakesItsClick();
    QVERIFY(!ui(form).chkLock->isChecked());

    // Resting on the panel shows the same note in the same place.
    QToolTip::hideText();
    QTRY_VERIFY(!tip());
    const QPoint onPanel = ui(form).pnMsg->rect().center();
    QHelpEvent hover(QEvent::ToolTip, onPanel, ui(form).pnMsg->mapToGlobal(onPanel));
    QApplication::sendEvent(ui(form).pnMsg, &hover);
    everyControlTakesItsClick();
    QVERIFY(ui(form).chkLock->isChecked());

    // Unticked, the scan tries every setting and finds the controller.
    QTest::mouseClick(ui(form).chkLock, Qt::LeftButton);
    form.btnScanClick();
    QVERIFY(form.session().controllerFound());
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 6);
}

// The folder ports/ is there and empty: no COM number has a device, and the
// reason says that the folder is why and how to undo it, before the numbers.
void ScanTest::anEmptyMapByHandLeadsTheReason() {
    SimBench bench;   // its ports/ has no link
    TfrmModule& form = bench.window();
    form.btnScanClick();
    QCOMPARE(bench.status(), QString("Controller Not Find"));
    const QStringList lines = ui(form).pnMsg->toolTip().split('\n');
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("The folder " + bench.configDir() + "/ports is empty, so no serial port has a COM "
                                 "number: remove the folder"),
             qPrintable(lines[0]));
    QCOMPARE(lines[1], QString("COM1-16: no such port"));
}

// Three controllers on one line all answer the find at once and their replies
// collide: the scan finds nothing, sends what it always sends, and its reason
// says that several controllers may share COM3 and how to reach them, in each
// language, at once beside the window.
void ScanTest::sharedLineSaysWhyNothingWasFoundAndHowToReachIt() {
    SimBench bench;
    auto& line = bench.addController(3, 5, "01", {"02", "17"});
    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();
    QCOMPARE(bench.status(), QString("Controller Not Find"));
    QVERIFY(!form.session().controllerFound());
    QCOMPARE(toList(line.payloads()), toList(Payloads(24, "00AC")));   // two tries at each of twelve settings

    const QString note = ui(form).pnMsg->toolTip();
    QCOMPARE(ui(form).pnMsg->accessibleDescription(), note);
    QCOMPARE(note.split('\n'),
             QStringList({"COM3: replies came back that made no valid frame: several controllers may be answering at "
                          "once on this line. The window works with one controller per COM number; qx530ctl "
                          "discover --ids 01-99 finds each of them by its ID.",
                          "COM1-2, COM4-16: no such port"}));
    bool shown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        shown = shown || (top->inherits("QTipLabel") && top->isVisible());
    QVERIFY2(shown, "the reason did not pop up");

    // With the box ticked only 19200,e,8,1 is tried, where they collide: the
    // shared line still leads, before the setting limit.
    const struct {
        void (TfrmModule::*choose)();
        const char* shared;
        const char* limit;
    } languages[] = {
        {&TfrmModule::btnGBClick, "COM3：收到的回应不构成有效的帧：此线路上可能有多台控制器同时回应。",
         "只尝试了通讯设定 19200,e,8,1"},
        {&TfrmModule::btnBIG5Click, "COM3：收到的回應不構成有效的訊框：此線路上可能有多台控制器同時回應。",
         "只嘗試了通訊設定 19200,e,8,1"},
    };
    ui(form).chkLock->setChecked(true);
    for (const auto& language : languages) {
        (form.*language.choose)();
        line.clearLog();
        form.btnScanClick();
        QVERIFY(!form.session().controllerFound());
        QCOMPARE(toList(line.payloads()), toList(Payloads(2, "00AC")));
        const QString shared = ui(form).pnMsg->toolTip();
        QCOMPARE(ui(form).pnMsg->accessibleDescription(), shared);
        const QStringList lines = shared.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QString::fromUtf8(language.shared)), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains("qx530ctl discover --ids 01-99"), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QString::fromUtf8(language.limit)), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith("COM1-2, COM4-16"), qPrintable(lines[2]));
    }
}

void ScanTest::findReplyOfWrongLengthIsNoFind() {
    SimBench bench;
    auto& sim = bench.addController(3, 5);
    sim.setBehaviour("AC", {sim::Fault::WrongLength});
    TfrmModule& form = bench.window();
    form.btnScanClick();

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"00AC", "00AC"}));
    QVERIFY(!form.session().controllerFound());
    QCOMPARE(bench.status(), QString("Controller Not Find"));
}

void ScanTest::silentSerialNumberStillIdentifies() {
    SimBench bench;
    auto& sim = bench.addController(3, 5);
    sim.setBehaviour("AS", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    const QString serialBefore = ui(form).pnSN->text();
    form.btnScanClick();

    QVERIFY(form.session().controllerFound());
    QCOMPARE(ui(form).pnSN->text(), serialBefore);
    QCOMPARE(toList(sim.payloads()), toList(Payloads{"00AC", "01DB", "01AS", "01AB"}));
}

void ScanTest::modelReadFailingOnceOrTwice_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<bool>("identified");
    QTest::newRow("once") << 1 << true;
    QTest::newRow("twice") << 2 << false;
}

void ScanTest::modelReadFailingOnceOrTwice() {
    QFETCH(int, failures);
    QFETCH(bool, identified);
    SimBench bench;
    auto& sim = bench.addController(3, 5);
    sim.setBehaviour("DB", {sim::Fault::Silent, 0, failures});
    bench.window().btnScanClick();

    QCOMPARE(bench.window().session().controllerFound(), identified);
    if (identified) {
        QCOMPARE(toList(sim.payloads()), toList(Payloads{"00AC", "01DB", "01DB", "01AS", "01AB"}));
        QCOMPARE(bench.lamp(), clYellow);
    } else {
        QCOMPARE(toList(sim.payloads()), toList(Payloads{"00AC", "01DB", "01DB"}));
        QCOMPARE(bench.status(), QString("Get Controller Info Error. (COM : #3)"));
        QCOMPARE(bench.lamp(), clRed);
    }
}

void ScanTest::notFound() {
    SimBench bench;
    auto& sim = bench.addController(3, 2);
    sim.setBehaviour("AC", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();

    QCOMPARE(sim.payloads().size(), std::size_t(24));   // two tries at each of twelve settings
    QVERIFY(!form.session().controllerFound());
    QCOMPARE(bench.status(), QString("Controller Not Find"));
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 5);
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QVERIFY(bench.settingsText().isEmpty());
    QVERIFY(form.isEnabled());
    QVERIFY(!form.isBusy());
}

void ScanTest::escStopsTheScanAfterTheTryUnderWay() {
    SimBench bench;
    auto& sim = bench.addController(3, 2);
    sim.setBehaviour("AC", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    std::vector<TraceEvent> notes;
    form.link().setTraceHook([&](const TraceEvent& event) {
        if (event.kind == TraceEvent::Kind::Note) notes.push_back(event);
    });

    // Esc once the scan is at COM3 and a few tries have gone out; other keys
    // and clicks before it do nothing.
    std::size_t triesAtEsc = 0;
    QString progressSeen;
    QElapsedTimer sinceEsc;
    SimBench::whileRunning([&] { form.btnScanClick(); }, [&] {
        if (triesAtEsc != 0 || sim.payloads().size() < 3) return;
        progressSeen = ui(form).pnMsg->toolTip();
        QTest::keyClick(&form, Qt::Key_Return);
        QTest::mouseClick(ui(form).btnExit, Qt::LeftButton);
        triesAtEsc = sim.payloads().size();
        sinceEsc.start();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    qInfo("scan ended %lld ms after Esc", static_cast<long long>(sinceEsc.elapsed()));

    QVERIFY(triesAtEsc >= 3);
    QVERIFY2(sim.payloads().size() <= triesAtEsc + 1, "tries went on after Esc");
    QCOMPARE(progressSeen, QString("COM 3 of 16, setting %1 of 12").arg(triesAtEsc / 2 + 1));
    // It ends as a scan that found nothing ends.
    QVERIFY(!form.session().controllerFound());
    QCOMPARE(bench.status(), QString("Controller Not Find"));
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 5);
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QVERIFY(bench.settingsText().isEmpty());
    QVERIFY(form.isVisible());   // the click on Exit did nothing
    QVERIFY(form.isEnabled());
    QCOMPARE(notes.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(notes[0].text), QString("scan stopped by the user"));
    QVERIFY2(ui(form).pnMsg->toolTip().startsWith("Scan stopped\n"), qPrintable(ui(form).pnMsg->toolTip()));
}

void ScanTest::findsAUsbAdapterThroughTheAutomaticMap() {
    // A machine with a USB serial adapter and no ports/ folder: nothing set up
    // by hand. The adapter's device node leads to the simulated controller.
    SimBench bench;
    linktest::TestMachine machine;
    sim::Options options;
    options.configDir = machine.configDir();
    options.makeLink = false;
    sim::SimController sim(options);
    QVERIFY(sim.start());
    machine.plug(linktest::ftdiAdapter("ttyUSB0", "1-1", "A50285BI"));
    machine.pointNodeAt("ttyUSB0", sim.slavePath());

    TfrmModule& form = bench.window();
    form.btnScanClick();
    QVERIFY(form.session().controllerFound());
    QCOMPARE(form.session().settings().scanCommNo, 1);   // the lowest free number on a machine without on-board ports
    QCOMPARE(bench.status(), QString("Get Controller Info Ok. (COM : #1)"));
    QCOMPARE(toList(sim.payloads()), toList({"00AC", "01DB", "01AS", "01AB"}));
    // The number is remembered by the adapter's identity.
    QFile numbers(QString::fromStdString(machine.configDir() + "/com-numbers"));
    QVERIFY(numbers.open(QIODevice::ReadOnly));
    QVERIFY(numbers.readAll().contains("A50285BI"));
}

namespace {

// A controller at 38400,n,8,1 on a line that only a device server reaches.
sim::Options lineOnlyController(SimBench& bench) {
    sim::Options options;
    options.configDir = bench.configDir().toStdString();
    options.makeLink = false;
    options.settingIndex = 6;
    options.controllerId = "07";
    return options;
}

// COM5 is the network port at url, and nothing else is.
bool makeCom5(SimBench& bench, const std::string& url) {
    QFile ports(bench.configDir() + "/network-ports");
    if (!ports.open(QIODevice::WriteOnly)) return false;
    ports.write(("COM5 " + url + "\n").c_str());
    return true;
}

}  // namespace

void ScanTest::findsAControllerBehindSer2netByItsNetworkComNumber() {
    // COM5 is nowhere but in network-ports: ser2net on 127.0.0.1 in front of
    // the simulated controller's pseudo-terminal, the server's own line
    // setting (9600,n,8,1) not the controller's (38400,n,8,1; even parity
    // cannot be set through ser2net on a pseudo-terminal).
    if (nettest::Ser2net::program().empty()) QSKIP("ser2net is not installed (apt install ser2net)");
    SimBench bench;
    sim::SimController sim(lineOnlyController(bench));
    QVERIFY(sim.start());
    nettest::Ser2net server;
    QVERIFY2(server.start(sim.slavePath(), "9600n81"), server.log().c_str());
    QVERIFY(makeCom5(bench, server.url()));

    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();

    QVERIFY2(form.session().controllerFound(), qPrintable(bench.status()));
    QCOMPARE(form.session().settings().scanCommNo, 5);
    QCOMPARE(bench.status(), QString("Get Controller Info Ok. (COM : #5)"));
    QCOMPARE(ui(form).cmbBaudRate->currentIndex(), 6);
    // The line setting reached the controller's line through the server: its
    // find came at its own speed, and the identification followed there.
    const auto log = sim.log();
    const sim::LoggedRequest last = log.empty() ? sim::LoggedRequest{} : log.back();
    QCOMPARE(last.payload, std::string("07AB"));
    QCOMPARE(last.baud, 38400);
    QVERIFY(bench.settingsText().contains("\"ScanCommNo\"=dword:00000005"));
    QVERIFY(bench.settingsText().contains("\"ScanBaudRate\"=\"38400,n,8,1\""));
}

void ScanTest::networkPortIsOneConnectionPerOperation() {
    // A device server that serves one connection at a time and frees its port
    // a moment after each: the scan (its settings up to the controller's and
    // the identification) and an operation after it make one connection each.
    SimBench bench;
    sim::SimController sim(lineOnlyController(bench));
    QVERIFY(sim.start());
    nettest::OneAtATimeServer server(sim.slavePath(), true, LineSettings[0]);
    QVERIFY(makeCom5(bench, server.url()));

    TfrmModule& form = bench.window();
    ui(form).chkLock->setChecked(false);
    form.btnScanClick();
    QVERIFY2(form.session().controllerFound(), qPrintable(bench.status()));
    QCOMPARE(form.session().settings().scanCommNo, 5);
    QCOMPARE(server.served(), 1);

    // Right after the scan's close: the server refuses until it listens again.
    server.resetCounts();
    form.btnSetDateClick();
    QCOMPARE(bench.status(), QString("Set Date Time Ok"));
    QCOMPARE(server.served(), 1);

    // The auto test: its clock and card steps and the watch, stopped at the alarm.
    server.resetCounts();
    bool clicked = false;
    SimBench::whileRunning([&] { form.btnProcessClick(); }, [&] {
        const auto sent = sim.payloads();
        if (!clicked && std::count(sent.begin(), sent.end(), std::string("07JF1")) > 0) {
            clicked = true;
            QTest::mouseClick(ui(form).btnProcess, Qt::LeftButton);
        }
    });
    QVERIFY(clicked);
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(server.served(), 1);
}

namespace {

// The scripted controller's device, telling the test of each request as it
// is written and of the port's closing, so that the test sees what the
// window shows at those moments.
class WatchedDevice final : public ByteDevice {
public:
    WatchedDevice(opstest::ControllerScript& script, int comNo, const std::string& lineSetting,
                  std::function<void(const std::string&)> seen)
        : device_(script, comNo, lineSetting), script_(script), seen_(std::move(seen)) {}
    ~WatchedDevice() override { seen_("closed"); }
    bool write(const uint8_t* data, std::size_t count) override {
        const std::size_t before = script_.requests.size();
        const bool written = device_.write(data, count);
        if (script_.requests.size() > before) seen_(script_.requests.back().payload);
        return written;
    }
    int readByte(uint8_t& byte) override { return device_.readByte(byte); }

private:
    opstest::ControllerDevice device_;
    opstest::ControllerScript& script_;
    std::function<void(const std::string&)> seen_;
};

}  // namespace

void ScanTest::panelsFillBetweenTheExchangesOnAFakeClock() {
    guitest::ConfigHome home;
    guitest::BeepRecorder beeps;
    linktest::FakeClock clock;
    guitest::Window w = guitest::createWindow(true, &clock);
    opstest::ControllerScript script;   // COM3 at 19200,e,8,1
    script.replies = opstest::answeringEverything("07");

    // What the panels show at each request and at each closing of the port.
    const guitest::Controls c = ui(*w);
    QStringList seen;
    auto note = [&](const std::string& event) {
        seen << QString::fromStdString(event) + " | " + c.pnSerial->text() + " | " + c.pnVersion->text() + " | " +
                    c.pnSN->text() + " | " + c.pnDate->text() + " | " + c.pnMsg->text();
    };
    w.session().link().setOpener([&](int comNo, const std::string& lineSetting, const OpenWait&) {
        OpenResult result;
        if (comNo != script.comNo) result.failure.error = LinkError::NoSuchPort;
        else result.device = std::make_unique<WatchedDevice>(script, comNo, lineSetting, note);
        return result;
    });

    w->btnScanClick();

    const QString blank = "QX530RM_  ID : __ | VER : __.__-__ | S / N : 00000000 | ___/__/__  __:__:__";
    const QString named = "QX530RM3  ID : 07 | VER : V3.20-01";
    QCOMPARE(seen, (QStringList{
        "00AC | " + blank + " | Scan COM : #3",
        "closed | " + blank + " | Scan COM : #3",
        "07DB | " + blank + " | Scan COM : #3",
        "07AS | " + named + " | S / N : 00000000 | ___/__/__  __:__:__ | Scan COM : #3",
        "07AB | " + named + " | S / N : 12345678 | ___/__/__  __:__:__ | Scan COM : #3",
        "closed | " + named + " | S / N : 12345678 | 2024/01/02  03:04:05 | Get Controller Info Ok. (COM : #3)",
    }));
    QVERIFY(w.session().controllerFound());
    QCOMPARE(c.shComm->brushColor(), clYellow);
    QCOMPARE(beeps.tones, (Tones{{HighBeepHz, BeepMs}}));
    // The identification's three 100 ms pauses passed on the fake clock.
    std::vector<int> pauses;
    for (int ms : clock.sleeps)
        if (ms == 100) pauses.push_back(ms);
    QCOMPARE(pauses, (std::vector<int>{100, 100, 100}));
}

QX_GUI_TEST_MAIN(ScanTest)
#include "test_scan.moc"
