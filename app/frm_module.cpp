/*
 * Builds and drives the program's fixed-size configuration window. buildControls lays out every
 * control at fixed pixel positions, styles it and connects its signals to the click and timer
 * handlers. registerControls then names the controls and sets the tab order from controlTable. The
 * constructor creates the BusyState that makes the status lamp blink, hooks the session's link to
 * the event loop and calls FormCreate to load the saved settings. Results reach the person through
 * reportOutcome and reportRefusal, which set the lamp colour, the message panel and a tone.
 */
#include "app/frm_module.h"

#include "app/beep.h"
#include "app/colours.h"
#include "app/shape.h"
#include "base/line_settings.h"
#include "i18n/catalogue.h"
#include "i18n/descriptions.h"
#include "ports/com_ports.h"
#include "res/pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// The index in cmbAlarm is the position here; FormCreate selects index 0, "Alarm Off".
const char* const AlarmItems[] = {"Alarm Off",  "Steal Alarm",  "Help Alarm",  "Fire Alarm",
                                  "Gas Alarm", "Forced Alarm", "Duress Alarm"};

// The size is set in pixels, not points, so text keeps the same size against the fixed pixel
// layout whatever the screen's DPI.
QFont pixelFont(int pixels, bool bold, const char* family = "MS Sans Serif") {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A panel showing text: centred, on its own colour, with a single black
// border; the status line also has a lowered bevel inside it, one pixel in.
enum class Border { Single, SingleAroundLoweredBevel };

class LoweredBevelPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        // Border 1 px, then the border width of 1 px in the panel's colour,
        // then the bevel: shadow above and left, light below and right.
        QPainter painter(this);
        // Inset 2 px: 1 px for the style sheet's border and 1 px of panel colour. On the 345 px
        // status panel the bevel runs from x 2 to x 342.
        const QRect bevel = rect().adjusted(2, 2, -2, -2);
        painter.setPen(clGrayText);
        painter.drawLine(bevel.topLeft(), bevel.topRight());
        painter.drawLine(bevel.topLeft(), bevel.bottomLeft());
        painter.setPen(clWhite);
        // The light lines start one pixel past the corners, so they leave the shadow's top-left
        // and bottom-left ends untouched.
        painter.drawLine(bevel.bottomLeft() + QPoint(1, 0), bevel.bottomRight());
        painter.drawLine(bevel.topRight() + QPoint(0, 1), bevel.bottomRight());
    }
};

QLabel* makePanel(QWidget* parent, const QRect& geometry, const QString& text, const QFont& font,
                  const QColor& text_colour, const QColor& background, Border border) {
    // Only the status line needs the bevel subclass; every other panel is a plain QLabel.
    QLabel* panel = border == Border::SingleAroundLoweredBevel ? new LoweredBevelPanel(text, parent)
                                                               : new QLabel(text, parent);
    panel->setGeometry(geometry);
    panel->setFont(font);
    panel->setAlignment(Qt::AlignCenter);
    panel->setTextFormat(Qt::PlainText);
    // name() gives "#rrggbb", the form the style sheet expects.
    panel->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border: 1px solid #000000; }")
                             .arg(background.name(), text_colour.name()));
    return panel;
}

QLabel* makeLabel(QWidget* parent, const QRect& geometry, const QString& text, int pixels,
                  Qt::Alignment alignment) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(pixelFont(pixels, false));
    label->setAlignment(alignment);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setColours(QWidget* widget, QPalette::ColorRole backgroundRole, const QColor& background,
                QPalette::ColorRole textRole, const QColor& text) {
    // A disabled control keeps the application's grey text.
    QPalette palette = widget->palette();
    palette.setColor(backgroundRole, background);
    // Text colour goes into the Active and Inactive groups only. The background role is set for
    // all groups.
    for (auto group : {QPalette::Active, QPalette::Inactive}) palette.setColor(group, textRole, text);
    widget->setPalette(palette);
}

// Bold 16 px yellow on the highlight colour, for the two drop-down lists.
void applyDisplayLook(QComboBox* combo) {
    combo->setFont(pixelFont(16, true));
    QPalette palette = combo->palette();
    for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window})
        palette.setColor(role, clHighlight);
    for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        palette.setColor(role, clYellow);
    palette.setColor(QPalette::Highlight, clYellow);
    palette.setColor(QPalette::HighlightedText, clHighlight);
    // Disabled colours are set too, so the lists keep their look while busy mode disables the
    // window.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, clYellow);
    palette.setColor(QPalette::Disabled, QPalette::Text, clYellow);
    palette.setColor(QPalette::Disabled, QPalette::Button, clHighlight);
    palette.setColor(QPalette::Disabled, QPalette::Base, clHighlight);
    combo->setPalette(palette);
}

// Bold 16 px white on the given colour, for the three edits.
void applyEditLook(QLineEdit* edit, const QColor& background) {
    edit->setFont(pixelFont(16, true));
    QPalette palette = edit->palette();
    // The Disabled group is included as well, so the edits keep their colours in a disabled
    // window.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, clWhite);
        palette.setColor(group, QPalette::Highlight, clWhite);
        palette.setColor(group, QPalette::HighlightedText, clHighlight);
    }
    edit->setPalette(palette);
}

QPushButton* makeButton(QWidget* parent, const QRect& geometry, const QString& text,
                        const QPixmap& picture = {}) {
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    if (!picture.isNull()) {
        button->setIcon(QIcon(picture));
        // The icon size is in logical pixels, so a high-DPI picture is not drawn at double size.
        button->setIconSize(picture.deviceIndependentSize().toSize());
    }
    // A focused button takes Enter itself; elsewhere Enter goes to btnScan.
    button->setAutoDefault(true);
    return button;
}

// At most `limit` characters typed. QLineEdit's maximum length also cuts text
// that the program sets; here it limits typing only: it is raised to show a
// longer text whole (showWhole), and then follows that text down as the user
// shortens it, never below the limit. Nothing can be added to such a text.
constexpr int CardIdTypedLimit = 8;
constexpr int CommandTypedLimit = 30;

void setMaxLengthKeepingCursor(QLineEdit* edit, int length) {
    // Returning early matters: setMaxLength sets the text again, which moves the cursor to its
    // end.
    if (edit->maxLength() == length) return;
    const int cursor = edit->cursorPosition();   // setMaxLength sets the text again
    edit->setMaxLength(length);
    edit->setCursorPosition(cursor);
}

void limitTyping(QLineEdit* edit, int limit) {
    edit->setMaxLength(limit);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
        // Example with limit 8: showWhole sets a 12-character text, so the maximum is 12. Deleting
        // one character gives 11 and each further deletion follows it down. Once the text is 7
        // characters, the maximum stays at 8, and only then can typing add characters again.
        setMaxLengthKeepingCursor(edit, std::max(limit, static_cast<int>(text.size())));
    });
}

void showWhole(QLineEdit* edit, int limit, const QString& text) {
    // The maximum is raised before setText, otherwise setText would cut the text to the old
    // maximum.
    setMaxLengthKeepingCursor(edit, std::max(limit, static_cast<int>(text.size())));
    edit->setText(text);
}

// A screen reader hears of a description only when its text changes.
void describe(QWidget* control, const QString& description) {
    // Skipping an unchanged text avoids telling the screen reader of a change that did not happen.
    if (control->accessibleDescription() != description) control->setAccessibleDescription(description);
}

// A push button that shows its picture centred above the caption.
class PictureAboveButton : public QPushButton {
public:
    PictureAboveButton(const QString& text, const QPixmap& picture, QWidget* parent)
        : QPushButton(text, parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Only the bevel is drawn by the style; the text and icon are cleared so the style does
        // not place them beside each other.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButtonBevel, option);

        const QSize pictureSize = picture_.deviceIndependentSize().toSize();
        const int textHeight = fontMetrics().height();
        const int gap = 6;
        // Centres picture, gap and text line as one block. For example, a 243 px button with a 100
        // px picture and 19 px text gives (243 − 100 − 6 − 19) / 2 = 59.
        int top = (height() - pictureSize.height() - gap - textHeight) / 2;
        // Shifts the contents one pixel down while pressed, like a standard button.
        if (isDown()) top += 1;
        // Disabled mode gives the style's greyed picture when the button is disabled.
        const QPixmap shown = QIcon(picture_).pixmap(pictureSize, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap((width() - pictureSize.width()) / 2, top, shown);
        const QRect textRect(2, top + pictureSize.height() + gap, width() - 4, textHeight);
        style()->drawItemText(&painter, textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic,
                              palette(), isEnabled(), text(), QPalette::ButtonText);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            // Inset 4 px, so the focus frame sits inside the bevel.
            focus.rect = rect().adjusted(4, 4, -4, -4);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }

private:
    QPixmap picture_;
};

// Lamps speak as indicators; the window describes their colour and meaning.
QAccessibleInterface* shapeAccessible(const QString& className, QObject* object) {
    // Returning null for anything else leaves every other class to Qt's own accessibility.
    if (className == QLatin1String("TShape") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Indicator);
    return nullptr;
}

} // namespace

TfrmModule::TfrmModule(Session& session, QWidget* parent) : QWidget(parent), session_(session) {
    // The static initialiser installs the factory once per process, however many windows are made.
    static const bool factoryInstalled = (QAccessible::installFactory(shapeAccessible), true);
    (void)factoryInstalled;

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The fixed size matches the fixed pixel geometry of every control in buildControls.
    setFixedSize(560, 435);
    setWindowTitle(QStringLiteral("VELDO QX530RM-V3 Config V3.20-01"));
    setWindowIcon(windowIconPicture());
    setFont(pixelFont(16, true));
    setAutoFillBackground(true);
    setColours(this, QPalette::Window, clBtnFace, QPalette::WindowText, clWindowText);

    // buildControls must come first: BusyState needs shComm and tmrBusy, and registerControls
    // needs every control to exist.
    buildControls();
    busy_ = std::make_unique<BusyState>(this, shComm, tmrBusy, [this] { describeLamps(); });
    registerControls();
    // The link is given processMessages, which lets Qt handle pending events.
    session_.link().setProcessMessages(&TfrmModule::processMessages);
    FormCreate();
}

TfrmModule::~TfrmModule() {
    // The controls are deleted after this body, and deleting a focused one
    // moves the focus: the watch must not see a window that is half gone.
    disconnect(focusWatch_);
    // Cleared so the link keeps no hook into a window that is being destroyed.
    session_.link().setProcessMessages({});
}

void TfrmModule::buildControls() {
    const QFont display = pixelFont(16, true);

    pnMsg = makePanel(this, {8, 4, 345, 40}, QStringLiteral("Start Scan Controller"), display, clWhite,
                      clActiveCaption, Border::SingleAroundLoweredBevel);
    pnMsg->installEventFilter(this);   // its tooltip never covers a control
    // A child of pnMsg, so its position is in panel coordinates: near the right end of the 345 px
    // panel.
    shComm = new TShape(pnMsg);
    shComm->setGeometry(314, 8, 23, 20);
    shComm->setAccessibleName(QStringLiteral("Status lamp"));
    shComm->setBrushColor(clRed);

    pnSerial = makePanel(this, {8, 48, 169, 28}, QStringLiteral("QX530RM_  ID : __"), display, clYellow,
                         clHighlight, Border::Single);
    pnVersion = makePanel(this, {184, 48, 169, 28}, QStringLiteral("VER : __.__-__"), display, clYellow,
                          clHighlight, Border::Single);
    btnScan = makeButton(this, {184, 78, 169, 33}, QStringLiteral("&Scan Controller"), magnifierPicture());
    // btnScan starts as the default button, matching the focus given to it at the end of
    // buildControls.
    btnScan->setDefault(true);
    // A focused button takes the default look (and Enter) from btnScan while
    // it has the focus; Qt clears btnScan's look when it loses the focus and,
    // outside a dialog, never gives it back. Here it comes back as soon as no
    // other button of the window has the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus changes in other windows are ignored. A null focus (focus left the application)
        // passes this check and gives btnScan its default look back.
        if (now && now->window() != this) return;
        auto* button = qobject_cast<QPushButton*>(now);
        btnScan->setDefault(!button || button == btnScan);
    });
    pnSN = makePanel(this, {8, 80, 169, 28}, QStringLiteral("S / N : 00000000"), display, clYellow,
                     clHighlight, Border::Single);
    pnSetDate = makePanel(this, {184, 114, 169, 25}, QStringLiteral("2001/01/01 12:00:00"),
                          pixelFont(13, true), clWhite, clGrayText, Border::Single);
    lblBaudRate = makeLabel(this, {8, 117, 169, 22}, QStringLiteral("Baud Rate"), 13,
                            Qt::AlignHCenter | Qt::AlignTop);
    cmbBaudRate = new QComboBox(this);
    cmbBaudRate->setGeometry(24, 136, 155, 28);
    // The list's index is the baud rate number kept in the settings as scanBaudRateNo.
    for (const char* item : LineSettings) cmbBaudRate->addItem(QString::fromLatin1(item));
    applyDisplayLook(cmbBaudRate);
    lblBaudRate->setBuddy(cmbBaudRate);
    pnDate = makePanel(this, {184, 138, 169, 25}, QStringLiteral("___/__/__  __:__:__"), pixelFont(13, true),
                       clYellow, clHighlight, Border::Single);
    chkLock = new QCheckBox(QStringLiteral("chkLock"), this);
    chkLock->setGeometry(4, 140, 17, 17);
    chkLock->setChecked(true);
    btnBaudRate = makeButton(this, {8, 166, 169, 33}, QStringLiteral("Set &Baud Rate"), telephonePicture());
    btnSetDate = makeButton(this, {184, 166, 169, 33}, QStringLiteral("Set Date Time"), stopwatchPicture());
    lblAlarm = makeLabel(this, {8, 213, 169, 22}, QStringLiteral("Alarm Test :"), 13,
                         Qt::AlignRight | Qt::AlignTop);
    cmbAlarm = new QComboBox(this);
    cmbAlarm->setGeometry(184, 208, 171, 28);
    for (const char* item : AlarmItems) cmbAlarm->addItem(QString::fromLatin1(item));
    applyDisplayLook(cmbAlarm);
    lblAlarm->setBuddy(cmbAlarm);
    btnAlarm = makeButton(this, {8, 238, 345, 33}, QStringLiteral("Alarm Test"), telephonePicture());
    lblTestCard = makeLabel(this, {8, 285, 169, 22}, QStringLiteral("Test Card ID :"), 13,
                            Qt::AlignRight | Qt::AlignTop);
    // The initial text is replaced in FormCreate by the saved card ID.
    edCardID = new QLineEdit(QStringLiteral("00000000"), this);
    edCardID->setGeometry(184, 280, 169, 28);
    limitTyping(edCardID, CardIdTypedLimit);
    applyEditLook(edCardID, clHighlight);
    lblTestCard->setBuddy(edCardID);
    btnSetCard = makeButton(this, {8, 314, 345, 33}, QStringLiteral("Add Reader and Card"), cardReaderPicture());

    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        shDI[i] = new TShape(this);
        // The four DI lamps repeat every 40 px, each with its label 22 px to its right.
        shDI[i]->setGeometry(2 + 40 * i, 352, 23, 15);
        shDI[i]->setAccessibleName(QStringLiteral("DI") + n + QStringLiteral(" lamp"));
        lblDI[i] = makeLabel(this, {24 + 40 * i, 354, 25, 17}, QStringLiteral("DI") + n, 11,
                             Qt::AlignLeft | Qt::AlignTop);
    }
    // The DO boxes have their own left edges rather than an even step.
    const int doLeft[4] = {168, 216, 262, 308};
    for (int i = 0; i < 4; ++i) {
        chkDO[i] = new QCheckBox(QStringLiteral("DO") + QString::number(i + 1), this);
        chkDO[i]->setGeometry(doLeft[i], 352, 49, 17);
        chkDO[i]->setFont(pixelFont(11, false));
    }
    btnProcess = makeButton(this, {8, 376, 249, 33}, QStringLiteral("&Auto Test"), progressBarPicture());
    btnDIDO = makeButton(this, {264, 376, 89, 33}, QStringLiteral("DI/DO"), barPicture());
    btnDIDO->setFont(pixelFont(13, true));
    setColours(btnDIDO, QPalette::Button, clBtnFace, QPalette::ButtonText, clBlack);

    gbDefault = new QGroupBox(QStringLiteral("Quick Setting"), this);
    gbDefault->setGeometry(360, 4, 193, 333);
    pcDefault = new QTabWidget(gbDefault);
    pcDefault->setGeometry(6, 30, 182, 294);
    pcDefault->setFont(pixelFont(16, false));
    pcDefault->setDocumentMode(true);
    pcDefault->tabBar()->setExpanding(false);
    pcDefault->setUsesScrollButtons(false);
    // Created without a parent; addTab makes the tab widget its parent.
    tsDefault = new QWidget;
    tsDefault->setFont(pixelFont(16, false));
    pcDefault->addTab(tsDefault, QStringLiteral("Default"));
    btnFactory = new PictureAboveButton(QStringLiteral("(Factory &Default)"), keypadPicture(), tsDefault);
    btnFactory->setGeometry(4, 6, 165, 243);
    btnFactory->setFont(pixelFont(16, true));
    btnFactory->setAutoDefault(true);
    tsSerial = new QWidget;
    tsSerial->setFont(pixelFont(16, false));
    pcDefault->addTab(tsSerial, QStringLiteral("Command"));
    lblCommand = makeLabel(tsSerial, {5, 29, 169, 22}, QStringLiteral("Test Command"), 13,
                           Qt::AlignHCenter | Qt::AlignTop);
    edCommand = new QLineEdit(QStringLiteral("AB"), tsSerial);
    edCommand->setGeometry(5, 52, 169, 28);
    limitTyping(edCommand, CommandTypedLimit);
    applyEditLook(edCommand, clHighlight);
    lblCommand->setBuddy(edCommand);
    lblRecCommand = makeLabel(tsSerial, {5, 109, 169, 22}, QStringLiteral("Rec Command"), 13,
                              Qt::AlignHCenter | Qt::AlignTop);
    edRecCommand = new QLineEdit(tsSerial);
    edRecCommand->setGeometry(5, 132, 169, 28);
    edRecCommand->setReadOnly(true);
    applyEditLook(edRecCommand, clGrayText);
    lblRecCommand->setBuddy(edRecCommand);
    btnCommand = makeButton(tsSerial, {5, 199, 169, 33}, QStringLiteral("Test Command"), cardReaderPicture());
    // The window opens on the Default tab.
    pcDefault->setCurrentWidget(tsDefault);

    btnEng = makeButton(this, {359, 344, 62, 24}, QStringLiteral("English"));
    btnEng->setFont(pixelFont(13, false));
    setColours(btnEng, QPalette::Button, clBtnFace, QPalette::ButtonText, clRed);
    btnGB = makeButton(this, {426, 344, 62, 24}, QString(), simplifiedPicture());
    // The button shows only a picture, so its accessible name gives it a name to announce.
    btnGB->setAccessibleName(QStringLiteral("簡体"));
    btnBIG5 = makeButton(this, {492, 344, 62, 24}, QString(), traditionalPicture());
    btnBIG5->setAccessibleName(QStringLiteral("繁體"));
    btnExit = makeButton(this, {360, 376, 193, 33}, QStringLiteral("&Exit"));
    btnExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    btnExit->setIconSize(QSize(16, 16));
    pnVELDO = makePanel(this, {0, 413, 561, 21}, catalogueText(0, 0), pixelFont(11, false, "Microsoft Sans Serif"),
                        clWhite, clPurple, Border::Single);

    tmrBusy = new QTimer(this);
    // Each 200 ms tick switches the lamp's colour, so one red-and-yellow cycle takes 400 ms.
    tmrBusy->setInterval(200);
    tmrClock = new QTimer(this);
    // A 500 ms tick keeps the shown second at most half a second behind the clock.
    tmrClock->setInterval(500);

    btnScan->setFocus();

    connect(btnScan, &QPushButton::clicked, this, [this] { btnScanClick(); });
    connect(btnBaudRate, &QPushButton::clicked, this, [this] { btnBaudRateClick(); });
    connect(btnSetDate, &QPushButton::clicked, this, [this] { btnSetDateClick(); });
    connect(btnAlarm, &QPushButton::clicked, this, [this] { btnAlarmClick(); });
    connect(btnSetCard, &QPushButton::clicked, this, [this] { btnSetCardClick(); });
    connect(btnProcess, &QPushButton::clicked, this, [this] { btnProcessClick(); });
    connect(btnDIDO, &QPushButton::clicked, this, [this] { btnDIDOClick(); });
    connect(btnFactory, &QPushButton::clicked, this, [this] { btnFactoryClick(); });
    connect(btnCommand, &QPushButton::clicked, this, [this] { btnCommandClick(); });
    connect(btnEng, &QPushButton::clicked, this, [this] { btnEngClick(); });
    connect(btnGB, &QPushButton::clicked, this, [this] { btnGBClick(); });
    connect(btnBIG5, &QPushButton::clicked, this, [this] { btnBIG5Click(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExitClick(); });
    for (QLineEdit* edit : {edCardID, edCommand, edRecCommand})
        connect(edit, &QLineEdit::textChanged, this, [this] { edCardIDChange(); });
    connect(tmrBusy, &QTimer::timeout, this, [this] { tmrBusyTimer(); });
    connect(tmrClock, &QTimer::timeout, this, [this] { tmrClockTimer(); });
    // The clock runs from the start; tmrBusy runs only in busy mode.
    tmrClock->start();
}

// Gives each control its name from controlTable. Controls marked Locked are collected for the
// continuous tests to disable. Controls marked Keyboard are chained into the tab order in the
// table's order.
void TfrmModule::registerControls() {
    setObjectName(QStringLiteral("frmModule"));
    QWidget* previous = nullptr;
    for (const ControlEntry& entry : controlTable(*this)) {
        QObject* control = entry.control();
        control->setObjectName(entry.name);
        auto* widget = qobject_cast<QWidget*>(control);
        if (entry.use & ControlEntry::Locked) lockedByTests_.push_back(widget);
        if (!(entry.use & ControlEntry::Keyboard)) continue;
        // Each Keyboard control follows the previous one, so the table's order is the Tab order.
        if (previous) setTabOrder(previous, widget);
        previous = widget;
    }
}

void TfrmModule::FormCreate() {
    // Settings must be loaded before the card ID and the baud rate index are shown.
    session_.loadSettings();
    {
        // The value just read needs no save: storing it again would only
        // rewrite the file at every start.
        const QSignalBlocker noSave(edCardID);
        // The blocker keeps edCardIDChange from firing, so setCardId is not called for the loaded
        // value.
        showWhole(edCardID, CardIdTypedLimit, QString::fromStdString(session_.settings().scanCardID));
    }
    // The window has no close box; closeEvent refuses every request but Exit's.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    // Starts with no test running and no controller known, whatever the session held before.
    session_.stopTest();
    session_.forgetController();
    cmbAlarm->setCurrentIndex(0);
    // Index from the settings; it indexes LineSettings, the list's items.
    cmbBaudRate->setCurrentIndex(session_.settings().scanBaudRateNo);
    describeLamps();
}

void TfrmModule::edCardIDChange() {
    session_.setCardId(edCardID->text().toStdString());
}

void TfrmModule::tmrClockTimer() {
    pnSetDate->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
}

void TfrmModule::btnExitClick() {
    // close() calls closeEvent, which accepts only while this flag is set. If the close is refused
    // anyway, the flag is cleared so later close requests are refused again.
    exitRequested_ = true;
    if (!close()) exitRequested_ = false;
}

void TfrmModule::closeEvent(QCloseEvent* event) {
    if (exitRequested_) event->accept();
    else event->ignore();
}

void TfrmModule::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // showEvent also comes when the window is shown again, for example after being minimised;
    // FormShow runs on the first showing only.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TfrmModule::keyPressEvent(QKeyEvent* event) {
    // Enter that no focused button took presses the default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnScan->isEnabled() &&
        btnScan->isVisible()) {
        btnScan->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmModule::setLamp(const QColor& colour) {
    shComm->setBrushColor(colour);
    // From now on, describeLamps reports success or failure instead of "nothing yet".
    lampShowsResult_ = true;
    describeLamps();
}

void TfrmModule::describeLamps() {
    const int language = session_.languageNo();
    LampState state = LampState::NothingYet;
    // Busy wins over a shown result, and a result over the initial state; yellow means success,
    // any other colour failure.
    if (isBusy()) state = LampState::Busy;
    else if (lampShowsResult_) state = shComm->brushColor() == clYellow ? LampState::Succeeded : LampState::Failed;
    describe(shComm, lampDescription(state, language));
    // A DI lamp counts as on when it is yellow; the numbers given are 1 to 4.
    for (int i = 0; i < 4; ++i) describe(shDI[i], inputLampDescription(i + 1, shDI[i]->brushColor() == clYellow, language));
    describe(chkLock, lockDescription(language));
}

// Both overloads look up the text in the catalogue for the session's current language.
QString TfrmModule::Msg(Message message) const { return catalogueText(messageNo(message), session_.languageNo()); }
QString TfrmModule::Msg(WindowText text) const { return catalogueText(messageNo(text), session_.languageNo()); }

QColor TfrmModule::lampColour() const { return shComm->brushColor(); }

void TfrmModule::reportOutcome(bool success, const QString& text) {
    // Yellow for success, red for failure, the colours describeLamps reads back.
    setLamp(success ? clYellow : clRed);
    pnMsg->setText(text);
    // Shown before the tone, which holds the thread until it ends.
    pnMsg->repaint();
    session_.Beep(success ? HighBeepHz : LowBeepHz, BeepMs);
}

// Same as a failed outcome, with the fixed "scan first" text.
void TfrmModule::reportRefusal() {
    setLamp(clRed);
    pnMsg->setText(Msg(WindowText::ScanFirst));
    pnMsg->repaint();
    session_.Beep(LowBeepHz, BeepMs);
}

// Handles pending events once and returns.
void TfrmModule::processMessages() { QCoreApplication::processEvents(); }
