// The guards an operation takes the window with: each gives back exactly what
// it found, so that they nest, and the focus that disabling the window takes
// away comes back with it.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <stdexcept>

#include "app/busy_mode.h"
#include "app/guards.h"
#include "support.h"

using namespace guitest;

namespace {

enum class Kind { Disabled, Busy };

// One guard of either kind, started and ended on demand.
struct AnyGuard {
    std::optional<WindowDisabled> disabled;
    std::optional<BusyMode> busy;
    void start(Kind kind, TfrmModule& w) {
        if (kind == Kind::Disabled) disabled.emplace(&w);
        else busy.emplace(w.busy());
    }
    void end() {
        disabled.reset();
        busy.reset();
    }
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class GuardsTest : public QObject {
    Q_OBJECT
private slots:
    void nestedGuardsLeaveTheOuterState_data();
    void nestedGuardsLeaveTheOuterState();
    void focusComesBackUnlessItsControlIsDisabled();
    void continuousTestKeepsItsButtonFocused();
    void hourglassNests();
    void exceptionUnwindsToTheStateFound();
};

void GuardsTest::nestedGuardsLeaveTheOuterState_data() {
    QTest::addColumn<Kind>("outer");
    QTest::addColumn<Kind>("inner");
    QTest::newRow("disabled in disabled") << Kind::Disabled << Kind::Disabled;
    QTest::newRow("busy in busy") << Kind::Busy << Kind::Busy;
    QTest::newRow("busy in disabled") << Kind::Disabled << Kind::Busy;
    QTest::newRow("disabled in busy") << Kind::Busy << Kind::Disabled;
}

void GuardsTest::nestedGuardsLeaveTheOuterState() {
    QFETCH(Kind, outer);
    QFETCH(Kind, inner);
    ConfigHome home;
    Window w = createWindow();
    ui(*w).btnSetDate->setFocus();
    QCOMPARE(QApplication::focusWidget(), ui(*w).btnSetDate);

    AnyGuard outerGuard, innerGuard;
    outerGuard.start(outer, *w);
    innerGuard.start(inner, *w);
    QVERIFY(!w->isEnabled());
    innerGuard.end();
    // The outer guard still holds the window as it took it.
    QVERIFY(!w->isEnabled());
    QCOMPARE(w->isBusy(), outer == Kind::Busy);
    QCOMPARE(w->focusWidget(), nullptr);
    outerGuard.end();

    QVERIFY(w->isEnabled());
    QVERIFY(!w->isBusy());
    QCOMPARE(w->focusWidget(), ui(*w).btnSetDate);
    QCOMPARE(QApplication::focusWidget(), ui(*w).btnSetDate);
}

void GuardsTest::focusComesBackUnlessItsControlIsDisabled() {
    ConfigHome home;
    Window w = createWindow();
    for (Kind kind : {Kind::Disabled, Kind::Busy}) {
        // An edit keeps its focus too.
        ui(*w).edCardID->setFocus();
        {
            AnyGuard guard;
            guard.start(kind, *w);
            QVERIFY(!ui(*w).edCardID->hasFocus());
            guard.end();
        }
        QCOMPARE(w->focusWidget(), ui(*w).edCardID);

        // A control disabled while the window was held does not get it back.
        ui(*w).btnAlarm->setFocus();
        {
            AnyGuard guard;
            guard.start(kind, *w);
            ui(*w).btnAlarm->setEnabled(false);
            guard.end();
        }
        QVERIFY(!ui(*w).btnAlarm->hasFocus());
        ui(*w).btnAlarm->setEnabled(true);
    }
}

void GuardsTest::continuousTestKeepsItsButtonFocused() {
    ConfigHome home;
    Window w = createWindow();
    ui(*w).btnDIDO->setFocus();
    // A continuous test's busy mode leaves the window usable: nothing is
    // disabled, so the focus never leaves the test's button.
    w->SetBusyUsable();
    QVERIFY(w->isBusy());
    QVERIFY(w->isEnabled());
    QCOMPARE(w->focusWidget(), ui(*w).btnDIDO);
    // A control the user moves to during the run keeps the focus at the end.
    ui(*w).chkDO[1]->setFocus();
    w->SetBusy(false);
    QCOMPARE(w->focusWidget(), ui(*w).chkDO[1]);
}

void GuardsTest::hourglassNests() {
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    {
        HourglassCursor outer;
        {
            HourglassCursor inner;
            inner.restore();
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // A second restore of an ended guard pops nothing.
        QVERIFY(QApplication::overrideCursor());
        outer.restore();
        outer.restore();
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void GuardsTest::exceptionUnwindsToTheStateFound() {
    ConfigHome home;
    Window w = createWindow();
    ui(*w).btnSetCard->setFocus();
    try {
        HourglassCursor hourglass;
        WindowDisabled disabled(w.get());
        BusyMode busy(w->busy());
        throw std::runtime_error("port gone");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(w->isEnabled());
    QVERIFY(!w->isBusy());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(w->focusWidget(), ui(*w).btnSetCard);
}

QX_GUI_TEST_MAIN(GuardsTest)
#include "test_guards.moc"
