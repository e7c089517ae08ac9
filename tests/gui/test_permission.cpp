// A port the user may not open: the window says "Set Date Time Error" as
// specified and, beside it, that permission was denied on which device.
// Needs root, to hand a root-only device to another user; the check itself
// runs in a copy of this program started as nobody.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "support.h"

using guitest::ui;

class PermissionTest : public QObject {
    Q_OBJECT
private slots:
    void permissionDeniedReachesThePerson();
};

namespace {

// The part that runs as the other user, on the map the first part laid out.
void asOtherUser() {
    guitest::BeepRecorder beeps;
    guitest::Window form = guitest::createWindow();
    Session& session = form.session();
    // As after a scan, with the controller at COM3.
    session.controllerFoundAt(FoundController{ops::Place{3, "19200,e,8,1", 5}, "", {}});
    form->btnSetDateClick();
    QCOMPARE(ui(*form).pnMsg->text(), QString("Set Date Time Error"));
    const QString reason = ui(*form).pnMsg->toolTip();
    QVERIFY2(reason.contains("permission denied", Qt::CaseInsensitive), qPrintable(reason));
    QVERIFY2(reason.contains(qEnvironmentVariable("QX_TEST_DEVICE")), qPrintable(reason));
    QCOMPARE(ui(*form).pnMsg->accessibleDescription(), reason);
}

bool makeOpenToAll(const QString& path, bool directory) {
    return ::chmod(QFile::encodeName(path).constData(), directory ? 0777 : 0755) == 0;
}

}  // namespace

void PermissionTest::permissionDeniedReachesThePerson() {
    if (qEnvironmentVariableIsSet("QX_TEST_DEVICE")) {
        asOtherUser();
        return;
    }
    if (::getuid() != 0) QSKIP("needs root to hand a root-only device to another user");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty()) QSKIP("setpriv is not installed");

    int master = -1, slave = -1;
    char name[128] = {};
    QVERIFY(::openpty(&master, &slave, name, nullptr, nullptr) == 0);
    QVERIFY(::chmod(name, 0600) == 0);   // root's alone

    // A home the other user can use, with COM3 mapped to the device and a copy
    // of this program it may run (the build folder may be closed to it).
    QTemporaryDir home(QDir::tempPath() + "/qx530-permission-XXXXXX");
    QVERIFY(home.isValid());
    QVERIFY(makeOpenToAll(home.path(), true));
    const QString folder = home.path() + "/VELDO/QX530RM2Config";
    QVERIFY(QDir().mkpath(folder + "/ports"));
    for (const QString& dir : {home.path() + "/VELDO", folder, folder + "/ports"}) QVERIFY(makeOpenToAll(dir, true));
    QVERIFY(QFile::link(QString::fromLocal8Bit(name), folder + "/ports/COM3"));
    const QString program = home.path() + "/test_permission";
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QVERIFY(makeOpenToAll(program, false));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", home.path());
    environment.insert("HOME", home.path());
    environment.insert("QX_TEST_DEVICE", QString::fromLocal8Bit(name));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {"--reuid=nobody", "--regid=nogroup", "--clear-groups", program,
                          "permissionDeniedReachesThePerson"});
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    ::close(slave);
    ::close(master);
}

QX_GUI_TEST_MAIN(PermissionTest)
#include "test_permission.moc"
