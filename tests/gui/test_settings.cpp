// The settings file seen from the window: what a start-up reads from each kind
// of stored file, and when each value is stored.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "i18n/catalogue.h"
#include "support.h"

using namespace guitest;

// Lets a data column carry an optional file: an empty optional means the row writes no settings
// file at all.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void startUpLoads_data();
    void startUpLoads();
    void languageButtonStoresAndSurvivesRestart();
    void everyEditChangeStoresCardID_data();
    void everyEditChangeStoresCardID();
    void scanSettingsKeepOtherValues();
    void unparsableFileKeptAsBadOnFirstSave();
    void plainFileWhereFolderShouldBe();
};

namespace {

// Every file built by stored() begins with this REGEDIT4 line, a blank line and the key line the
// window reads.
const char* const Header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n";

// Appends each given line plus "\n" to Header, so stored({"a"}) is Header followed by "a\n".
QByteArray stored(std::initializer_list<const char*> lines) {
    QByteArray text = Header;
    for (const char* line : lines) text += QByteArray(line) + "\n";
    return text;
}

} // namespace

// Each row gives a file (or none) and what start-up must hold from it; the defaults are COM 0,
// setting index 5, "19200,e,8,1", card "00000000", "English" and language 0.
void SettingsTest::startUpLoads_data() {
    QTest::addColumn<std::optional<QByteArray>>("file");
    QTest::addColumn<int>("commNo");
    QTest::addColumn<int>("baudRateNo");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("cardID");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("language");

    const std::optional<QByteArray> none;
    QTest::newRow("no file") << none << 0 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    QTest::newRow("only the card ID")
        << std::optional(stored({R"("ScanCardID"="12345678")"})) << 0 << 5 << "19200,e,8,1" << "12345678"
        << "English" << 0;
    QTest::newRow("all five")
        << std::optional(stored({R"("ScanCommNo"=dword:00000003)", R"("ScanBaudRateNo"=dword:00000009)",
                                 R"("ScanBaudRate"="57600,e,8,1")", R"("ScanCardID"="00001234")",
                                 R"("LanguageFlag"="ChineseBIG5")"}))
        << 3 << 9 << "57600,e,8,1" << "00001234" << "ChineseBIG5" << 2;
    // A text value where ScanCommNo should be a dword leaves every value at its default, including
    // the valid ones after it.
    QTest::newRow("ScanCommNo stored as text stops the load")
        << std::optional(stored({R"("ScanCommNo"="3")", R"("ScanBaudRateNo"=dword:00000009)",
                                 R"("ScanBaudRate"="57600,e,8,1")", R"("ScanCardID"="00001234")",
                                 R"("LanguageFlag"="ChineseGB")"}))
        << 0 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    // The expected values show that file order does not decide what survives: ScanCommNo and
    // ScanBaudRate, written after the bad value, are kept, while the card ID and language, written
    // before it, fall back to their defaults.
    QTest::newRow("ScanBaudRateNo stored as text: earlier values kept")
        << std::optional(stored({R"("LanguageFlag"="ChineseGB")", R"("ScanCardID"="55")",
                                 R"("ScanBaudRateNo"="2")", R"("ScanBaudRate"="9600,n,8,1")",
                                 R"("ScanCommNo"=dword:00000004)"}))
        << 4 << 5 << "9600,n,8,1" << "00000000" << "English" << 0;
    QTest::newRow("simplified Chinese")
        << std::optional(stored({R"("LanguageFlag"="ChineseGB")"})) << 0 << 5 << "19200,e,8,1" << "00000000"
        << "ChineseGB" << 1;
    QTest::newRow("language in other letter case kept as read")
        << std::optional(stored({R"("LanguageFlag"="chinesebig5")"})) << 0 << 5 << "19200,e,8,1"
        << "00000000" << "chinesebig5" << 0;
    QTest::newRow("language with a trailing blank")
        << std::optional(stored({R"("LanguageFlag"="ChineseGB ")"})) << 0 << 5 << "19200,e,8,1"
        << "00000000" << "ChineseGB " << 0;
    // Index 0x0c is 12, past 0..11 for twelve settings; the stored text matches one of them, so
    // both the index and the text come out at 11 and "115200,e,8,1".
    QTest::newRow("line-setting index past the list, stored text one of the twelve")
        << std::optional(stored({R"("ScanBaudRateNo"=dword:0000000c)", R"("ScanBaudRate"="115200,e,8,1")"}))
        << 0 << 11 << "115200,e,8,1" << "00000000" << "English" << 0;
    // With the text matching none of the twelve, both the index and the text drop back to 5 and
    // "19200,e,8,1".
    QTest::newRow("line-setting index past the list, stored text unknown")
        << std::optional(stored({R"("ScanBaudRateNo"=dword:0000000c)", R"("ScanBaudRate"="115200,o,8,1")"}))
        << 0 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    // dword:ffffffff is read as -1, so the index takes the default, while ScanCommNo 2 is still
    // loaded.
    QTest::newRow("negative line-setting index")
        << std::optional(stored({R"("ScanBaudRateNo"=dword:ffffffff)", R"("ScanCommNo"=dword:00000002)"}))
        << 2 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    // With no REGEDIT4 line and a short dword, the file loads exactly as if it were absent.
    QTest::newRow("unparsable file")
        << std::optional(QByteArray("[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n\"ScanCommNo\"=dword:3\n"))
        << 0 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    // Values under any other key are ignored.
    QTest::newRow("another key only")
        << std::optional(QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"ScanCommNo\"=dword:3\n"))
        << 0 << 5 << "19200,e,8,1" << "00000000" << "English" << 0;
    QTest::newRow("CRLF, comments, other name case, escapes")
        << std::optional(QByteArray("REGEDIT4\r\n; kept by hand\r\n\r\n"
                                    "[hkey_local_machine\\software\\veldo\\qx530rm2config]\r\n"
                                    "\"scancommno\"=dword:0000000A\r\n\"ScanCardID\"=\"a\\\"b\\\\c\"\r\n"))
        << 10 << 5 << "19200,e,8,1" << "a\"b\\c" << "English" << 0;
}

// Opens a window over the row's file and checks the stored values, the controls they fill and the
// title; it then checks that start-up left the file as it was and made no ".bad" copy.
void SettingsTest::startUpLoads() {
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(int, commNo);
    QFETCH(int, baudRateNo);
    QFETCH(QString, baudRate);
    QFETCH(QString, cardID);
    QFETCH(QString, flag);
    QFETCH(int, language);
    ConfigHome home;
    if (file) home.writeSettings(*file);
    Window w = createWindow();
    const store::StoredSettings& s = w.session().settings();
    QCOMPARE(s.scanCommNo, commNo);
    QCOMPARE(s.scanBaudRateNo, baudRateNo);
    QCOMPARE(QString::fromStdString(s.scanBaudRate), baudRate);
    QCOMPARE(QString::fromStdString(s.scanCardID), cardID);
    QCOMPARE(QString::fromStdString(s.languageFlag), flag);
    QCOMPARE(w.session().languageNo(), language);
    QCOMPARE(ui(*w).cmbBaudRate->currentIndex(), baudRateNo);
    QCOMPARE(ui(*w).edCardID->text(), cardID);
    // Catalogue entry 1 is the title, here in the row's language.
    QCOMPARE(w->windowTitle(), catalogueText(1, language));
    // Start-up never creates the file when none exists.
    if (!file) QVERIFY(!home.settingsExist());
    else QCOMPARE(home.settings(), *file);   // start-up writes nothing back
    QVERIFY(!QFile::exists(home.settingsPath() + ".bad"));
}

// The inner block closes the first window before the file is checked and a second window starts,
// so the second is a real restart.
void SettingsTest::languageButtonStoresAndSurvivesRestart() {
    ConfigHome home;
    home.writeSettings(stored({R"("ScanCommNo"=dword:00000003)", R"("Other"="kept \"as\" is")"}));
    {
        Window w = createWindow();
        ui(*w).btnBIG5->click();
    }
    QCOMPARE(home.storedText("LanguageFlag"), QString("ChineseBIG5"));
    QCOMPARE(home.storedInteger("ScanCommNo"), std::optional<int>(3));
    // A value the program does not know, escaped quotes and all, survives the rewrite.
    QCOMPARE(home.storedText("Other"), QString("kept \"as\" is"));

    Window again = createWindow();
    // 2 is the same number that row "all five" expects for ChineseBIG5.
    QCOMPARE(again.session().languageNo(), 2);
    QCOMPARE(again->windowTitle(), QString("VELDO QX530RM-V3 控制器設定程式 V3.20-01"));
    QCOMPARE(ui(*again).pnMsg->text(), QString("請先掃描控制器!"));
}

void SettingsTest::everyEditChangeStoresCardID_data() {
    QTest::addColumn<QString>("edit");
    // A row with typed empty uses setText, as the program does when it writes a reply into the
    // field.
    QTest::addColumn<QString>("typed");        // empty: the program writes the text instead
    QTest::addColumn<QString>("expected");
    QTest::newRow("typing into the card ID") << "edCardID" << "4321" << "4321";
    QTest::newRow("typing into the command") << "edCommand" << "C" << "87654321";
    QTest::newRow("the reply written into its field") << "edRecCommand" << "" << "87654321";
}

// In each row the stored card ID ends as expected: only edCardID changes it, and edits to the
// other two fields store the loaded "87654321" again.
void SettingsTest::everyEditChangeStoresCardID() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    ConfigHome home;
    home.writeSettings(stored({R"("ScanCardID"="87654321")"}));
    Window w = createWindow();
    // With the file removed after start-up, whatever ScanCardID holds next can only come from the
    // save the edit sets off.
    QFile::remove(home.settingsPath());

    auto* field = w->findChild<QLineEdit*>(edit);
    QVERIFY(field);
    if (typed.isEmpty()) {
        // The literal is split in two because a \x escape takes every hex digit that follows:
        // "\x0301AB" would be read as one escape.
        field->setText("\x03" "01AB\x04");
    } else {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    QCOMPARE(home.storedText("ScanCardID"), expected);
    QCOMPARE(QString::fromStdString(w.session().settings().scanCardID), expected);
    QCOMPARE(ui(*w).edCardID->text(), expected);
}

void SettingsTest::scanSettingsKeepOtherValues() {
    ConfigHome home;
    home.writeSettings(stored({R"("ScanCardID"="11112222")", R"("LanguageFlag"="ChineseGB")",
                               R"("ScanCommNo"=dword:00000001)"}));
    Window w = createWindow();
    // The Place fields land as ScanCommNo 16, ScanBaudRate "115200,n,8,1" and ScanBaudRateNo 10,
    // while the card ID and language written earlier stay.
    w.session().storePlace(ops::Place{16, "115200,n,8,1", 10});
    QCOMPARE(home.storedInteger("ScanCommNo"), std::optional<int>(16));
    QCOMPARE(home.storedInteger("ScanBaudRateNo"), std::optional<int>(10));
    QCOMPARE(home.storedText("ScanBaudRate"), QString("115200,n,8,1"));
    QCOMPARE(home.storedText("ScanCardID"), QString("11112222"));
    QCOMPARE(home.storedText("LanguageFlag"), QString("ChineseGB"));
}

void SettingsTest::unparsableFileKeptAsBadOnFirstSave() {
    ConfigHome home;
    // The string value is never closed, so the file cannot be parsed.
    const QByteArray broken = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n\"ScanCardID\"=\"1";
    home.writeSettings(broken);
    Window w = createWindow();
    QCOMPARE(home.settings(), broken);   // the load touches nothing

    // The first save copies the unreadable file to ".bad" and writes a fresh file holding the new
    // language and no card ID.
    ui(*w).btnGB->click();
    QFile bad(home.settingsPath() + ".bad");
    QVERIFY(bad.open(QIODevice::ReadOnly));
    QCOMPARE(bad.readAll(), broken);
    QCOMPARE(home.storedText("LanguageFlag"), QString("ChineseGB"));
    QVERIFY(!home.storedText("ScanCardID").size());

    // Later saves leave the kept file alone.
    ui(*w).btnEng->click();
    // The read position is back at the start, so the still-open file is read again after the
    // second save.
    bad.seek(0);
    QCOMPARE(bad.readAll(), broken);
}

void SettingsTest::plainFileWhereFolderShouldBe() {
    ConfigHome home;
    // Removes the folder the home was given, so a plain file can take its name.
    QDir(home.home() + "/VELDO").removeRecursively();
    QFile plain(home.home() + "/VELDO");
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a folder");
    plain.close();

    Window w = createWindow();
    ui(*w).btnBIG5->click();
    ui(*w).edCardID->setText("5");
    // Storing the place it already holds forces one more save attempt through a different path.
    w.session().storePlace(w.session().storedPlace());
    // Nothing was written, nothing was shown, the language still changed.
    QCOMPARE(w.session().languageNo(), 2);
    QCOMPARE(ui(*w).pnMsg->text(), QString("請先掃描控制器!"));
    // The home still holds only the plain file: no folder, copy or other file was made.
    QCOMPARE(QDir(home.home()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"VELDO"});
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("not a folder"));
}

QX_GUI_TEST_MAIN(SettingsTest)
#include "test_settings.moc"
