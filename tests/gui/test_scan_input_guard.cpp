// While a scan runs only Esc does something, and it asks the scan to stop;
// the input comes back as it was when the guard ends, nested guards included.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <optional>

#include "app/scan_input_guard.h"
#include "support.h"

namespace {

// A small window with an accelerator, a default button, a field and a wheel
// target: everything a key or a click could set off, counted.
struct Panel {
    QDialog window;
    QPushButton* go;
    QPushButton* other;
    QLineEdit* field;
    int goClicks = 0;
    int otherClicks = 0;

    Panel() {
        auto* layout = new QVBoxLayout(&window);
        go = new QPushButton(QStringLiteral("&Go"), &window);
        other = new QPushButton(QStringLiteral("Other"), &window);
        field = new QLineEdit(&window);
        layout->addWidget(go);
        layout->addWidget(other);
        layout->addWidget(field);
        go->setDefault(true);
        QObject::connect(go, &QPushButton::clicked, [this] { ++goClicks; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicks; });
        window.show();
        window.activateWindow();
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;
};

enum class Input { Click, DoubleClick, Typing, Accelerator, EnterOnDefault, SpaceOnFocused, Tab, Escape, CloseRequest };

// Sends one input to the panel. Clicks arrive at the window first, as the
// window system's do (sent to the button itself they would pass the point
// where a press takes the focus).
void send(Panel& p, Input input) {
    QWindow* window = p.window.windowHandle();
    const QPoint other = p.other->mapTo(&p.window, p.other->rect().center());
    switch (input) {
    case Input::Click: QTest::mouseClick(window, Qt::LeftButton, {}, other); break;
    case Input::DoubleClick: QTest::mouseDClick(window, Qt::LeftButton, {}, other); break;
    case Input::Typing: QTest::keyClicks(p.field, QStringLiteral("abc")); break;
    case Input::Accelerator:
        QTest::keyClick(&p.window, Qt::Key_G, Qt::AltModifier);
        QTest::qWait(300);   // a mnemonic presses its button with a short animation
        break;
    case Input::EnterOnDefault: QTest::keyClick(p.field, Qt::Key_Return); break;
    case Input::SpaceOnFocused: QTest::keyClick(p.other, Qt::Key_Space); break;
    case Input::Tab: QTest::keyClick(p.field, Qt::Key_Tab); break;
    case Input::Escape: QTest::keyClick(p.field, Qt::Key_Escape); break;
    case Input::CloseRequest: p.window.close(); break;
    }
}

// What the panel shows of every input it has taken: clicks, text, focus, and
// whether it is still open (Esc and a close request end a dialog).
QString footprint(const Panel& p) {
    return QStringLiteral("clicks %1/%2, text '%3', focus %4, %5")
        .arg(p.goClicks)
        .arg(p.otherClicks)
        .arg(p.field->text())
        .arg(p.field->hasFocus() ? "field" : "elsewhere")
        .arg(p.window.isVisible() ? "open" : "closed");
}

} // namespace

Q_DECLARE_METATYPE(Input)

class ScanInputGuardTest : public QObject {
    Q_OBJECT
private slots:
    void inputDoesNothingWhileTheGuardLives_data();
    void inputDoesNothingWhileTheGuardLives();
    void onlyEscRequestsTheStop();
    void nestedGuardsGiveBackWhatTheyFound();
};

void ScanInputGuardTest::inputDoesNothingWhileTheGuardLives_data() {
    QTest::addColumn<Input>("input");
    QTest::newRow("click") << Input::Click;
    QTest::newRow("double click") << Input::DoubleClick;
    QTest::newRow("typing") << Input::Typing;
    QTest::newRow("accelerator") << Input::Accelerator;
    QTest::newRow("Enter on the default button") << Input::EnterOnDefault;
    QTest::newRow("Space on a focused button") << Input::SpaceOnFocused;
    QTest::newRow("Tab") << Input::Tab;
    QTest::newRow("Esc") << Input::Escape;
    QTest::newRow("close request") << Input::CloseRequest;
}

// Each input changes the panel without a guard (so the test can see it), and
// leaves no trace while a guard lives.
void ScanInputGuardTest::inputDoesNothingWhileTheGuardLives() {
    QFETCH(Input, input);
    auto run = [&](bool guarded) {
        Panel p;
        if (!QTest::qWaitForWindowActive(&p.window)) return QStringLiteral("window not active");
        p.field->setFocus();
        const QString before = footprint(p);
        std::optional<ScanInputGuard> guard;
        if (guarded) guard.emplace();
        send(p, input);
        QCoreApplication::processEvents();
        return footprint(p) == before ? QString() : footprint(p);
    };
    QVERIFY2(!run(false).isEmpty(), "the input changes nothing even without a guard");
    const QString trace = run(true);
    QVERIFY2(trace.isEmpty(), qPrintable(trace));
}

void ScanInputGuardTest::onlyEscRequestsTheStop() {
    Panel p;
    QVERIFY(QTest::qWaitForWindowActive(&p.window));
    p.field->setFocus();
    ScanInputGuard guard;
    for (Input input : {Input::Click, Input::Typing, Input::Accelerator, Input::EnterOnDefault, Input::Tab,
                        Input::CloseRequest})
        send(p, input);
    QVERIFY(!guard.stopRequested());
    send(p, Input::Escape);
    QVERIFY(guard.stopRequested());
    guard.release();
    QVERIFY(guard.stopRequested());   // the answer outlives the guard
    // Input is back.
    send(p, Input::Typing);
    send(p, Input::Click);
    QCOMPARE(footprint(p), QStringLiteral("clicks 0/1, text 'abc', focus elsewhere, open"));
}

// Esc belongs to the innermost guard; the outer one eats on after the inner
// one ends, whatever the order they end in, and input comes back after both.
void ScanInputGuardTest::nestedGuardsGiveBackWhatTheyFound() {
    for (bool innerEndsFirst : {true, false}) {
        Panel p;
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        p.field->setFocus();
        auto outer = std::make_unique<ScanInputGuard>();
        auto inner = std::make_unique<ScanInputGuard>();
        send(p, Input::Escape);
        QVERIFY(inner->stopRequested());
        QVERIFY(!outer->stopRequested());

        if (innerEndsFirst) inner.reset(); else outer.reset();
        send(p, Input::Click);
        send(p, Input::Typing);
        QCOMPARE(footprint(p), QStringLiteral("clicks 0/0, text '', focus field, open"));

        inner.reset();
        outer.reset();
        send(p, Input::Typing);
        send(p, Input::Click);
        QCOMPARE(footprint(p), QStringLiteral("clicks 0/1, text 'abc', focus elsewhere, open"));
    }
}

QX_GUI_TEST_MAIN(ScanInputGuardTest)
#include "test_scan_input_guard.moc"
