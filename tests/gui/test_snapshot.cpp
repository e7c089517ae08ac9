// The window at rest, control by control, in each language: where every
// control sits, what it says, how it looks and what state it is in, compared
// with the picture kept in tests/gui/snapshots/. A change to how the window is
// built must leave this picture as it is; a change to what it shows updates
// the picture on purpose (QX_UPDATE_SNAPSHOTS=1 writes it anew).
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "app/shape.h"
#include "support.h"

using namespace guitest;

namespace {

// Backslashes are doubled before newlines become "\n", so a newline never adds a line to the
// snapshot and a literal backslash cannot pass for an escape. In the other order, the backslash of
// each new "\n" would be doubled again.
QString quoted(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Gives "x,y wxh"; for example QRect(10, 20, 30, 40) becomes "10,20 30x40".
QString rect(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Gives family, pixel size and an optional " bold"; for example "Sans 12px bold", or "Sans 12px"
// for a regular font.
QString fontText(const QFont& font) {
    return QStringLiteral("%1 %2px%3").arg(font.family()).arg(font.pixelSize()).arg(font.bold() ? " bold" : "");
}

// The colours a control paints with, active and disabled.
QString colours(const QWidget& widget) {
    // Eight roles per group. Each group becomes eight colour names separated by spaces, and the
    // two groups are joined by " | ", so the line holds sixteen names.
    static const QPalette::ColorRole roles[] = {QPalette::Window,     QPalette::WindowText, QPalette::Button,
                                                QPalette::ButtonText, QPalette::Base,       QPalette::Text,
                                                QPalette::Highlight,  QPalette::HighlightedText};
    QStringList parts;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        QStringList names;
        for (QPalette::ColorRole role : roles) names << widget.palette().color(group, role).name();
        parts << names.join(QLatin1Char(' '));
    }
    return parts.join(QLatin1String(" | "));
}

// What the clock panel shows depends on the time of the run.
QString withoutDigits(QString text) { return text.replace(QRegularExpression(QStringLiteral("\\d")), "9"); }

// Gives one unindented header line, "name Class in parent", then indented "  key: value" lines.
// atRest uses the indentation to find which control a differing line belongs to.
QStringList describe(const QWidget& widget) {
    QStringList lines;
    const QString name = widget.objectName();
    lines << name + QLatin1Char(' ') + QLatin1String(widget.metaObject()->className()) + " in " +
                 (widget.parentWidget() ? widget.parentWidget()->objectName() : QString("-"));
    auto add = [&lines](const QString& key, const QString& value) { lines << "  " + key + ": " + value; };
    add("geometry", rect(widget.geometry()));
    // For example "enabled visible focused", or "disabled hidden" with no focus word.
    add("state", QStringLiteral("%1%2%3")
                     .arg(widget.isEnabled() ? "enabled" : "disabled")
                     .arg(widget.isVisible() ? " visible" : " hidden")
                     .arg(widget.hasFocus() ? " focused" : ""));
    add("font", fontText(widget.font()));
    add("colours", colours(widget));
    // Optional keys add a line only when non-empty, so a control without a tooltip or style sheet
    // leaves no trace.
    if (!widget.styleSheet().isEmpty()) add("style", widget.styleSheet());
    if (!widget.toolTip().isEmpty()) add("tooltip", quoted(widget.toolTip()));
    if (!widget.accessibleName().isEmpty()) add("accessible name", quoted(widget.accessibleName()));
    if (!widget.accessibleDescription().isEmpty())
        add("accessible description", quoted(widget.accessibleDescription()));

    // The casts are tried in order and only the first match adds detail. QCheckBox is a
    // QAbstractButton, so check boxes get text and "checked" here.
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        // pnSetDate holds the clock, so its digits are masked and the picture does not depend on
        // when the run happens.
        add("text", quoted(name == "pnSetDate" ? withoutDigits(label->text()) : label->text()));
        // Written in hex; for example Qt::AlignLeft | Qt::AlignVCenter gives "81".
        add("alignment", QString::number(int(label->alignment()), 16));
        if (label->buddy()) add("buddy", label->buddy()->objectName());
    } else if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        add("text", quoted(button->text()));
        if (button->isCheckable()) add("checked", button->isChecked() ? "yes" : "no");
        // Only the icon's size is recorded, not its pixels.
        if (!button->icon().isNull()) add("icon", QStringLiteral("%1x%2").arg(button->iconSize().width()).arg(button->iconSize().height()));
    } else if (auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        add("text", quoted(edit->text()));
        // For example "8" for an edit limited to eight characters, or "30 read-only".
        add("limit", QStringLiteral("%1%2").arg(edit->maxLength()).arg(edit->isReadOnly() ? " read-only" : ""));
    } else if (auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        add("items", quoted(items.join(QLatin1Char('|'))));
        add("current", QString::number(combo->currentIndex()));
    } else if (auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        add("title", quoted(group->title()));
    } else if (auto* tabs = qobject_cast<const QTabWidget*>(&widget)) {
        QStringList pages;
        // Each page is listed as "objectName=tab text" and the pages are joined by "|", so a
        // renamed tab or a reordered page shows up.
        for (int i = 0; i < tabs->count(); ++i) pages << tabs->widget(i)->objectName() + "=" + tabs->tabText(i);
        add("pages", quoted(pages.join(QLatin1Char('|'))));
        add("current", tabs->currentWidget()->objectName());
    } else if (auto* lamp = qobject_cast<const TShape*>(&widget)) {
        // Lamps are recorded by brush colour only.
        add("colour", lamp->brushColor().name());
    }
    return lines;
}

// The window's own controls: named, and not the parts Qt makes inside them.
bool isOurs(const QObject* object) {
    // Keeps named objects only. It drops names with Qt's "qt_" prefix and any child of a QTabBar,
    // which are parts Qt builds inside controls.
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !qobject_cast<QTabBar*>(object->parent());
}

QStringList snapshot(const QWidget& window) {
    QStringList lines;
    // The size is drawn from the origin, so where the window lands on screen does not enter the
    // picture.
    lines << "window " + quoted(window.windowTitle()) + " " + rect(QRect(QPoint(), window.size())) + " " +
                 fontText(window.font());
    lines << "  colours: " + colours(window);
    // By name: the order in which the controls were made is no part of the picture.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.removeIf([](const QWidget* widget) { return !isOurs(widget); });
    std::sort(widgets.begin(), widgets.end(),
              [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    for (const QWidget* widget : widgets) lines << describe(*widget);
    // Timers are not sorted; they follow findChildren order.
    for (const QTimer* timer : window.findChildren<QTimer*>())
        if (isOurs(timer))
            lines << QStringLiteral("%1 every %2 ms%3").arg(timer->objectName()).arg(timer->interval())
                         .arg(timer->isActive() ? ", running" : "");
    // The keyboard's way through the controls, from the scan on.
    QStringList order;
    // The walk starts at btnScan, so the listed order begins with the scan whichever control holds
    // the focus.
    const QWidget* start = named<QWidget>(window, "btnScan");
    const QWidget* at = start;
    do {
        // The focus chain also passes unnamed and non-tabbable widgets; only named controls that
        // take Tab focus are listed.
        if (isOurs(at) && (at->focusPolicy() & Qt::TabFocus)) order << at->objectName();
        at = at->nextInFocusChain();
    } while (at != start && order.size() < 200);
    lines << "tab order: " + order.join(QLatin1Char(' '));
    return lines;
}

QString snapshotPath(const QString& language) {
    // QX_SNAPSHOT_DIR is pasted in at compile time; for example language "English" gives
    // ".../at_rest_English.txt".
    return QStringLiteral(QX_SNAPSHOT_DIR "/at_rest_%1.txt").arg(language);
}

} // namespace

class SnapshotTest : public QObject {
    Q_OBJECT
private slots:
    void atRest_data();
    void atRest();
};

void SnapshotTest::atRest_data() {
    QTest::addColumn<QString>("language");
    // One row per LanguageFlag value, named by that value, so a failure names the language.
    for (const char* flag : {"English", "ChineseGB", "ChineseBIG5"}) QTest::newRow(flag) << QString(flag);
}

void SnapshotTest::atRest() {
    QFETCH(QString, language);
    ConfigHome home;
    BeepRecorder beeps;
    // The flag is stored before createWindow, so the window is built in this row's language.
    home.writeValues({"\"LanguageFlag\"=\"" + language + "\""});
    Window w = createWindow();
    const QStringList actual = snapshot(*w);

    QFile file(snapshotPath(language));
    // In update mode the file is rewritten and the test returns without comparing, so such a run
    // passes whatever the window shows.
    if (qEnvironmentVariableIsSet("QX_UPDATE_SNAPSHOTS")) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        // The lines are joined with newlines and a trailing newline is added.
        file.write((actual.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    // SkipEmptyParts drops the empty piece after the trailing newline. describe never produces an
    // empty line, so nothing else is lost.
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first difference with the control it belongs to, then the counts.
    QString owner;
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        // An unindented line starts a new block (window, control, timer or tab order), so owner
        // names the block the difference falls in.
        if (!expected[i].startsWith(QLatin1Char(' '))) owner = expected[i];
        QVERIFY2(actual[i] == expected[i],
                 qPrintable(QStringLiteral("line %1 (%2)\n   now: %3\n  kept: %4").arg(i + 1).arg(owner, actual[i], expected[i])));
    }
    // Line counts are compared only after the loop, so when one list is a prefix of the other,
    // this is what fails.
    QCOMPARE(actual.size(), expected.size());
}

QX_GUI_TEST_MAIN(SnapshotTest)
#include "test_snapshot.moc"
