// DI/DO test and auto test against a simulated controller: the commands of a
// cycle, what the window shows, how a run is stopped and how it ends.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/colours.h"
#include "app/shape.h"
#include "link/link.h"
#include "store/record_journal.h"
#include "store/run_log.h"
#include "support_sim.h"
#include "transport/serial_port.h"

using guitest::ui;

using Payloads = std::vector<std::string>;

namespace {

// Counts exact matches only, so "01PJ" never counts a longer payload that begins with it. The
// tests use it both to wait for a stage of a run inside a tick and to check afterwards how often a
// command went out.
std::size_t countOf(const Payloads& payloads, const std::string& payload) {
    return static_cast<std::size_t>(std::count(payloads.begin(), payloads.end(), payload));
}

// The window is fully usable again after a run.
void verifyIdleWindow(TfrmModule& form) {
    // Each check is its own QVERIFY, so a failure names the part of the idle state that was left
    // behind. QVERIFY returns from this helper only, so the calling test carries on after it; its
    // own later checks still run.
    QVERIFY(form.isEnabled());
    QVERIFY(!form.isBusy());
    QVERIFY(!form.session().testRunning());
    // After every run, whether stopped, failed or refused, the link must be closed again rather
    // than left open for the next handler.
    QVERIFY(!form.link().isOpen());
    // The controls listed here must all be enabled again. When one is not, its object name becomes
    // the failure message.
    for (QWidget* w : std::initializer_list<QWidget*>{ui(form).btnScan, ui(form).btnExit, ui(form).btnFactory, ui(form).btnSetDate,
                                                     ui(form).btnAlarm, ui(form).btnSetCard, ui(form).gbDefault, ui(form).btnEng,
                                                     ui(form).btnGB, ui(form).btnBIG5, ui(form).btnDIDO, ui(form).btnProcess,
                                                     ui(form).btnBaudRate, ui(form).cmbBaudRate})
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // DI lamps back to white and DO boxes unticked: a run clears the inputs it showed and the
    // outputs that were ticked before it started, as the cycle test shows when DI1 reads off once
    // the run has ended.
    for (TShape* lamp : ui(form).shDI) QCOMPARE(lamp->brushColor(), clWhite);
    for (QCheckBox* box : ui(form).chkDO) QVERIFY(!box->isChecked());
}

}  // namespace

// Each test builds its own SimBench, so the simulator, the configuration home, the tone recorder
// and the window are new for every test and are torn down when it returns.
class ContinuousTest : public QObject {
    Q_OBJECT
private slots:
    void refusedBeforeScan();
    void portHeldElsewhere();
    void cycleSendsTickedOutputsInOrderAndShowsInputs();
    void untickedBoxSendsNothingFromTheNextCycle();
    void longPollShowsRecordAndAcknowledges();
    void recordKeptBeforeItsAcknowledgementWhileTheWindowLives();
    void recordThatCannotBeKeptEndsAsAFailedPoll();
    void stopByClick();
    void pollFailureAndPulledDevice_data();
    void pollFailureAndPulledDevice();
    void stopClickDuringFailingPollEndsAsStop();
    void clicksWhileEndingNeverStartASecondRun();
    void autoTestOrderWithStopDuringAlarmWait();
    void autoTestWithSilentController();
};

// No scan has found the controller, so both handlers refuse. Two clicks give two 300 Hz tones, the
// low beep checked in test_beep, and nothing reaches the simulator. Neither caption changes to its
// cancel text.
void ContinuousTest::refusedBeforeScan() {
    SimBench bench;
    auto& sim = bench.addController();
    TfrmModule& form = bench.window();
    const QString didoCaption = ui(form).btnDIDO->text();
    const QString autoCaption = ui(form).btnProcess->text();
    form.btnDIDOClick();
    form.btnProcessClick();

    QVERIFY(sim.payloads().empty());
    QCOMPARE(bench.status(), QString("Start Scan Controller!"));
    QCOMPARE(bench.tones(), (Tones{{300, 300}, {300, 300}}));
    QCOMPARE(ui(form).btnDIDO->text(), didoCaption);
    QCOMPARE(ui(form).btnProcess->text(), autoCaption);
}

// A second opener holds the simulator's link path, so the DI/DO handler fails at its open before
// sending anything. The status line shows the fixed text and the tooltip adds the reason.
void ContinuousTest::portHeldElsewhere() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    auto holder = PosixSerialPort::open(sim.linkPath(), "19200,e,8,1");
    QVERIFY(holder.device);
    TfrmModule& form = bench.window();
    form.btnDIDOClick();

    QCOMPARE(bench.status(), QString("Open COM : 3 Error"));
    // Beside the specified text, the reason: the port is in use.
    QVERIFY2(ui(form).pnMsg->toolTip().contains("in use"), qPrintable(ui(form).pnMsg->toolTip()));
    // The accessible description carries exactly the same reason as the tooltip.
    QCOMPARE(ui(form).pnMsg->accessibleDescription(), ui(form).pnMsg->toolTip());
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QCOMPARE(ui(form).btnDIDO->text(), QString("DI/DO"));
    QVERIFY(sim.payloads().empty());
    holder.device.reset();
    verifyIdleWindow(form);
}

void ContinuousTest::cycleSendsTickedOutputsInOrderAndShowsInputs() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    // The lamps asserted below trace "101x" as yellow, white, yellow, white. The fourth character,
    // which is neither 0 nor 1, is shown as off.
    sim.setInputs("101x");
    TfrmModule& form = bench.window();
    // chkDO is zero-based, so the second and fourth boxes are ticked. The first two payloads are
    // expected as one command per ticked box, in box order, before the poll.
    ui(form).chkDO[1]->setChecked(true);
    ui(form).chkDO[3]->setChecked(true);

    QColor lamps[4];
    QString described[4], statusLamp;
    bool processDisabled = false, baudRateDisabled = false;
    QString caption;
    bool stopped = false;
    // The tick takes its snapshot mid-run, once a poll has gone out and pnDate holds 20
    // characters. It must do so there, because by the time the handler returns the lamps are
    // cleared and the captions restored. `stopped` limits it to one snapshot and one click.
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (!stopped && countOf(sim.payloads(), "01PJ") >= 1 && ui(form).pnDate->text().size() == 20) {
            for (int i = 0; i < 4; ++i) {
                lamps[i] = ui(form).shDI[i]->brushColor();
                described[i] = ui(form).shDI[i]->accessibleDescription();
            }
            statusLamp = ui(form).shComm->accessibleDescription();
            processDisabled = !ui(form).btnProcess->isEnabled();
            baudRateDisabled = !ui(form).btnBaudRate->isEnabled() && !ui(form).cmbBaudRate->isEnabled();
            caption = ui(form).btnDIDO->text();
            stopped = true;
            // A real mouse click on the button, which now reads "Cancel", is handled inside the
            // running handler's message pumping. This is the stop path under test, not a direct
            // second call to btnDIDOClick.
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    // The run may complete any number of cycles before the click lands. So only the first three
    // payloads, the first cycle, and the final 01JD, sent once as the run ends, are fixed.
    const Payloads sent = sim.payloads();
    QVERIFY(sent.size() >= 4);
    QCOMPARE(toList(Payloads(sent.begin(), sent.begin() + 3)), toList(Payloads{"01JC00210002", "01JC00410002", "01PJ"}));
    QCOMPARE(sent.back(), std::string("01JD"));
    QCOMPARE(lamps[0], clYellow);
    QCOMPARE(lamps[1], clWhite);
    QCOMPARE(lamps[2], clYellow);
    QCOMPARE(lamps[3], clWhite);
    QCOMPARE(QStringList(described, described + 4),
             (QStringList{"DI1: on (yellow)", "DI2: off (white)", "DI3: on (yellow)", "DI4: off (white)"}));
    // The description is read mid-run, so it reflects the communication lamp while the operation
    // is still active.
    QCOMPARE(statusLamp, QString("blinking red and yellow: an operation is running"));
    QCOMPARE(ui(form).shDI[0]->accessibleDescription(), QString("DI1: off (white)"));   // cleared at the end
    QVERIFY(processDisabled);
    QVERIFY(baudRateDisabled);
    QCOMPARE(caption, QString("Cancel"));
    verifyIdleWindow(form);
}

void ContinuousTest::untickedBoxSendsNothingFromTheNextCycle() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).chkDO[0]->setChecked(true);
    std::size_t sentWhenUnticked = 0;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        const Payloads sent = sim.payloads();
        // The box is unticked once the first poll is seen, and sentWhenUnticked records how many
        // payloads had gone out by then. The test's later slice starts at that index. For example,
        // with "01JC00110002" and "01PJ" sent, the check begins at index 2.
        if (sentWhenUnticked == 0 && countOf(sent, "01PJ") == 1) {
            sentWhenUnticked = sent.size();
            ui(form).chkDO[0]->setChecked(false);
        } else if (sentWhenUnticked > 0 && countOf(sent, "01PJ") == 3 && form.session().testRunning()) {
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    const Payloads sent = sim.payloads();
    QCOMPARE(toList(Payloads(sent.begin(), sent.begin() + 2)), toList(Payloads{"01JC00110002", "01PJ"}));
    // The cast turns the unsigned count into an iterator offset. No command for the unticked box
    // may appear from that point on.
    QCOMPARE(countOf(Payloads(sent.begin() + static_cast<long>(sentWhenUnticked), sent.end()), "01JC00110002"),
             std::size_t(0));
    QVERIFY(countOf(sent, "01PJ") >= 3);
    verifyIdleWindow(form);
}

// A queued record is handed out by the poll. The run shows it on the status line and answers with
// 01IB straight after the poll. The snapshot and stop click come at the first 01IB.
void ContinuousTest::longPollShowsRecordAndAcknowledges() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.queuePollRecords({"A-20261211043534-1234-12345"});
    TfrmModule& form = bench.window();
    ui(form).pnMsg->setText("before");
    QString record;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (record.isEmpty() && countOf(sim.payloads(), "01IB") == 1) {
            record = bench.status();
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    const Payloads sent = sim.payloads();
    QCOMPARE(toList(Payloads(sent.begin(), sent.begin() + 2)), toList(Payloads{"01PJ", "01IB"}));
    QCOMPARE(record, QString("A-20261211043534-1234-12345"));
    // Ending the run leaves the record on the status line instead of restoring "before".
    QCOMPARE(bench.status(), record);   // the ending leaves the status line alone
}

void ContinuousTest::recordKeptBeforeItsAcknowledgementWhileTheWindowLives() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.queuePollRecords({"A-20261211043534-1234-12345", "B-20261211043535-1234-12346"});
    TfrmModule& form = bench.window();
    // A disk that takes 500 ms to flush each record.
    std::atomic<bool> flushing{false};
    // The seam is called at each append step. Only Flush is slowed here, sleeping 500 ms with
    // `flushing` raised so the tick can tell when a flush is under way.
    form.session().RecordSeam = [&flushing](store::AppendStep step) {
        if (step == store::AppendStep::Flush) {
            flushing = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            flushing = false;
        }
        return std::string();
    };
    // When the controller gets IB, its record is in the journal already.
    const std::string folder = bench.recordsFolder().toStdString();
    std::atomic<int> keptAtAcknowledgement{-1};
    // The observer reads the journal when the first 01IB arrives. A count of 1 there shows the
    // record was already on disk before the controller got its acknowledgement.
    sim.setRequestObserver([&](const sim::LoggedRequest& request) {
        if (request.payload == "01IB" && keptAtAcknowledgement < 0)
            keptAtAcknowledgement = static_cast<int>(store::readRecords(folder).records.size());
    });
    int ticksWhileFlushing = 0;
    bool cancelled = false;
    // Ticks are counted only while the seam sleeps. More than 50 in 500 ms shows the window kept
    // handling messages during the flush. The first such tick clicks Cancel.
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (!flushing) return;
        ++ticksWhileFlushing;
        if (!cancelled) {
            cancelled = true;
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    QCOMPARE(keptAtAcknowledgement.load(), 1);
    QVERIFY2(ticksWhileFlushing > 50, "the window's messages were processed during the flush");
    // Cancel is honoured after the cycle under way: its record acknowledged,
    // the next left on the controller.
    QCOMPARE(countOf(sim.payloads(), "01IB"), std::size_t(1));
    QCOMPARE(sim.heldRecords(), std::size_t(1));
    QCOMPARE(bench.lamp(), clYellow);
    // A run ended by the user gives the yellow lamp and one 1000 Hz tone, as in stopByClick.
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    QCOMPARE(bench.status(), QString("A-20261211043534-1234-12345"));
    const store::JournalReading read = store::readRecords(folder);
    QCOMPARE(read.records.size(), std::size_t(1));
    QCOMPARE(read.records[0].serial, std::string("00012345"));
    // The expected note names the file that recordsFileOf gives for the kept record's time.
    const QString note = QString("1 record kept in this run, in ") + QString::fromStdString(read.records.empty() ? "" : store::recordsFileOf(folder, read.records[0].time));
    QCOMPARE(ui(form).pnMsg->toolTip(), note);
    QCOMPARE(ui(form).pnMsg->accessibleDescription(), note);
    verifyIdleWindow(form);
}

void ContinuousTest::recordThatCannotBeKeptEndsAsAFailedPoll() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.queuePollRecords({"A-20261211043534-1234-12345"});
    // The tests run as root: modes would not stop a write, /dev/full does.
    const std::string folder = bench.recordsFolder().toStdString();
    std::filesystem::create_directories(folder);
    // The symlink takes the name recordsFileOf gives for the present time, so it is the file the
    // run picks for the queued record.
    std::filesystem::create_symlink("/dev/full", store::recordsFileOf(folder, store::isoLocalTime(std::time(nullptr))));
    TfrmModule& form = bench.window();
    // The handler is called directly, without whileRunning: nothing needs to click, because the
    // run ends by itself once the record cannot be kept.
    form.btnDIDOClick();

    // No 01IB is sent, so the record stays held on the controller. The run still ends with 01JD, a
    // red lamp and one low tone.
    QCOMPARE(countOf(sim.payloads(), "01IB"), std::size_t(0));
    QCOMPARE(sim.heldRecords(), std::size_t(1));
    QCOMPARE(sim.payloads().back(), std::string("01JD"));
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QCOMPARE(bench.status(), QString("A-20261211043534-1234-12345"));   // the status line keeps the record
    // The reported reason is that the path is not a regular file. The refusal therefore comes from
    // a check on the file before any write reaches /dev/full.
    QVERIFY2(ui(form).pnMsg->toolTip().contains("is not a regular file"), qPrintable(ui(form).pnMsg->toolTip()));
    QVERIFY(ui(form).pnMsg->toolTip().contains("No record kept in this run"));
    QCOMPARE(ui(form).pnMsg->accessibleDescription(), ui(form).pnMsg->toolTip());
    verifyIdleWindow(form);
}

// Stopping after the second poll sends 01JD exactly once and last. It gives the yellow lamp and
// one high tone, and leaves the status text at "before".
void ContinuousTest::stopByClick() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).pnMsg->setText("before");
    bool clicked = false;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (!clicked && countOf(sim.payloads(), "01PJ") >= 2) {
            clicked = true;
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    QCOMPARE(sim.payloads().back(), std::string("01JD"));
    QCOMPARE(countOf(sim.payloads(), "01JD"), std::size_t(1));
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    QCOMPARE(bench.status(), QString("before"));
    QCOMPARE(ui(form).btnDIDO->text(), QString("DI/DO"));
    verifyIdleWindow(form);
}

// Both rows make the run fail after its first poll: a silent PJ leaves the poll unanswered, and
// vanish removes the device itself.
void ContinuousTest::pollFailureAndPulledDevice_data() {
    QTest::addColumn<bool>("pull");
    QTest::newRow("poll not answered") << false;
    QTest::newRow("device pulled") << true;
}

void ContinuousTest::pollFailureAndPulledDevice() {
    QFETCH(bool, pull);
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).chkDO[0]->setChecked(true);
    ui(form).pnMsg->setText("before");
    bool done = false;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (!done && countOf(sim.payloads(), "01PJ") >= 1) {
            done = true;
            if (pull) sim.vanish();
            else sim.setBehaviour("PJ", {sim::Fault::Silent});
        }
    });

    // Either way the run ends as a failure: red lamp, one 300 Hz tone, status untouched and the
    // window idle.
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(bench.tones(), (Tones{{300, 300}}));
    QCOMPARE(bench.status(), QString("before"));
    verifyIdleWindow(form);
}

// PJ is silent from the start, so the click lands while the first poll waits for an answer. The
// run sends only that poll and 01JD. It ends as a stop (yellow, 1000 Hz), not as a failed poll.
void ContinuousTest::stopClickDuringFailingPollEndsAsStop() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    sim.setBehaviour("PJ", {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    bool clicked = false;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        if (!clicked && countOf(sim.payloads(), "01PJ") == 1) {
            clicked = true;
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    QCOMPARE(toList(sim.payloads()), toList(Payloads{"01PJ", "01JD"}));
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    verifyIdleWindow(form);
}

void ContinuousTest::clicksWhileEndingNeverStartASecondRun() {
    // The ending's JD exchange pumps messages while the button still reads
    // "Cancel": further clicks then must not start a run inside the first.
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    // JD answers without a fault but with the second behaviour field set, so the ending's exchange
    // lasts long enough for the ticks to click during it.
    sim.setBehaviour("JD", {sim::Fault::None, 150});
    TfrmModule& form = bench.window();
    int clicks = 0;
    bench.whileRunning([&] { form.btnDIDOClick(); }, [&] {
        // The first click stops the run; the later ones land while it ends.
        const bool firstStop = clicks == 0 && countOf(sim.payloads(), "01PJ") >= 1;
        // A click lands "while ending" when the run has stopped but the caption still reads
        // "Cancel". Clicks 2 to 5 may come this way, at most four extra.
        const bool whileEnding = clicks >= 1 && clicks < 5 && !form.session().testRunning() && ui(form).btnDIDO->text() == "Cancel";
        if (firstStop || whileEnding) {
            ++clicks;
            QTest::mouseClick(ui(form).btnDIDO, Qt::LeftButton);
        }
    });

    // More than one click proves some landed during the ending. A single 01JD, sent last, proves
    // none of them started and ended a second run.
    QVERIFY(clicks > 1);
    QCOMPARE(countOf(sim.payloads(), "01JD"), std::size_t(1));
    QCOMPARE(sim.payloads().back(), std::string("01JD"));
    QCOMPARE(bench.tones(), (Tones{{1000, 300}}));
    verifyIdleWindow(form);
}

void ContinuousTest::autoTestOrderWithStopDuringAlarmWait() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    TfrmModule& form = bench.window();
    ui(form).edCardID->setText("00001234");
    bool clicked = false, didoDisabled = false;
    QString caption;
    bench.whileRunning([&] { form.btnProcessClick(); }, [&] {
        // The stop is clicked at the first "01JF1", while the button reads "Cancel Auto Test" and
        // DI/DO is disabled.
        if (!clicked && countOf(sim.payloads(), "01JF1") == 1) {
            clicked = true;
            didoDisabled = !ui(form).btnDIDO->isEnabled();
            caption = ui(form).btnProcess->text();
            QTest::mouseClick(ui(form).btnProcess, Qt::LeftButton);
        }
    });

    Payloads sent = sim.payloads();
    // Eleven payloads in all. Only the first four characters of the second are compared; the rest
    // of it is not fixed by this test.
    QCOMPARE(sent.size(), std::size_t(11));
    QCOMPARE(sent[0], std::string("01AB"));
    QCOMPARE(sent[1].substr(0, 4), std::string("01AA"));
    QCOMPARE(toList(Payloads(sent.begin() + 2, sent.end())),
             toList(Payloads{"01AB", "01DCA11", "01HA00010000000000001234010XXXX0", "01JC00110005", "01JC00210005",
                       "01JF1", "01JF0", "01JD", "01JD"}));
    QVERIFY(didoDisabled);
    QCOMPARE(caption, QString("Cancel Auto Test"));
    // Three 1000 Hz tones, and a run-log entry marked Stopped with both the clock and the card
    // set.
    QCOMPARE(bench.tones(), (Tones{{1000, 300}, {1000, 300}, {1000, 300}}));
    QCOMPARE(bench.lamp(), clYellow);
    QCOMPARE(ui(form).btnProcess->text(), QString("Auto Test"));
    verifyIdleWindow(form);
    // One line in the run log: who was tested, each step, how it ended.
    const store::RunsReading log = store::readRuns((bench.configDir() + "/runs").toStdString());
    QCOMPARE(log.runs.size(), std::size_t(1));
    QCOMPARE(log.runs[0].serial, std::string("00012345"));
    QVERIFY(log.runs[0].clockSet);
    QVERIFY(log.runs[0].cardSet);
    QCOMPARE(log.runs[0].cardId, std::string("00001234"));
    QCOMPARE(log.runs[0].ended, store::RunEnd::Stopped);
}

void ContinuousTest::autoTestWithSilentController() {
    SimBench bench;
    auto& sim = bench.addController();
    bench.scanAndForget();
    // Every command of the auto test and the poll gets no answer.
    for (const char* command : {"AB", "AA", "DCA11", "HA", "JC", "JF", "JD", "PJ"})
        sim.setBehaviour(command, {sim::Fault::Silent});
    TfrmModule& form = bench.window();
    form.btnProcessClick();

    // The run fails at the card step: three low tones, one poll sent, and a log entry ending
    // NoAnswer with neither the clock nor the card set.
    QCOMPARE(bench.tones(), (Tones{{300, 300}, {300, 300}, {300, 300}}));
    QCOMPARE(bench.status(), QString("Add Reader and Card Error"));
    QCOMPARE(bench.lamp(), clRed);
    QCOMPARE(countOf(sim.payloads(), "01PJ"), std::size_t(1));
    verifyIdleWindow(form);
    const store::RunsReading log = store::readRuns((bench.configDir() + "/runs").toStdString());
    QCOMPARE(log.runs.size(), std::size_t(1));
    QVERIFY(!log.runs[0].clockSet);
    QVERIFY(!log.runs[0].cardSet);
    QCOMPARE(log.runs[0].ended, store::RunEnd::NoAnswer);
}

QX_GUI_TEST_MAIN(ContinuousTest)
#include "test_continuous.moc"
