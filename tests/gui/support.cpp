/*
 * Gives the window tests an isolated environment and the window as the program builds it.
 * ConfigHome points XDG_CONFIG_HOME and XDG_DATA_HOME at a temporary folder for its life and reads
 * and writes the settings file there. BeepRecorder instances form a stack through one static
 * pointer, and every window from createWindow sends its tones to whichever recorder is on top.
 * MessageBoxAnswerer polls for visible message boxes and accepts them. runTests runs a QTest
 * object under the program's own application object and look.
 */
#include "support.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/beep.h"
#include "app/look.h"
#include "store/regfile_backend.h"

namespace guitest {

ConfigHome::ConfigHome() {
    // The previous state is kept as set-or-not, not just as a value, so the destructor can unset
    // the variable instead of leaving it set to an empty string.
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    previous_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
    // The records a test's runs keep stay in its own home too.
    hadPreviousData_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    previousData_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    // An empty ports folder means the program finds no COM port.
    QDir().mkpath(folder() + "/ports");
}

ConfigHome::~ConfigHome() {
    if (hadPrevious_) qputenv("XDG_CONFIG_HOME", previous_);
    else qunsetenv("XDG_CONFIG_HOME");
    if (hadPreviousData_) qputenv("XDG_DATA_HOME", previousData_);
    else qunsetenv("XDG_DATA_HOME");
}

QString ConfigHome::folder() const { return dir_.path() + "/VELDO/QX530RM2Config"; }

void ConfigHome::writeSettings(const QByteArray& text) const {
    QFile file(settingsPath());
    // A failed open ends the whole test run rather than letting a test go on against old settings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write settings.reg");
    file.write(text);
}

void ConfigHome::writeValues(const QStringList& valueLines) const {
    // Each line gets a trailing newline, so writeValues({"\"A\"=dword:00000001"}) gives the
    // header, a blank line, the key line and that value line.
    QByteArray text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n";
    for (const QString& line : valueLines) text += line.toUtf8() + "\n";
    writeSettings(text);
}

QByteArray ConfigHome::settings() const {
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ConfigHome::settingsExist() const { return QFile::exists(settingsPath()); }

QString ConfigHome::storedText(const char* name) const {
    // Reads through the program's own store backend, so a test sees the value as the program would
    // parse it, not as raw text.
    store::RegFileBackend backend(folder().toStdString());
    auto key = backend.open();
    if (!key) return QString();
    auto text = key.value()->readString(name);
    return text ? QString::fromStdString(text.value()) : QString();
}

std::optional<int> ConfigHome::storedInteger(const char* name) const {
    store::RegFileBackend backend(folder().toStdString());
    auto key = backend.open();
    if (!key) return std::nullopt;
    auto number = key.value()->readInteger(name);
    return number ? std::optional<int>(number.value()) : std::nullopt;
}

namespace {

// The recorder the tests' windows play to (the one made last), if any.
BeepRecorder*& currentRecorder() {
    static BeepRecorder* recorder = nullptr;
    return recorder;
}

} // namespace

// Recorders nest: a new one becomes current and its destructor restores the one before, so they
// must be destroyed in reverse order of creation.
BeepRecorder::BeepRecorder() : previous_(currentRecorder()) { currentRecorder() = this; }

BeepRecorder::~BeepRecorder() { currentRecorder() = previous_; }

Window::Window(std::unique_ptr<Session> session, std::unique_ptr<TfrmModule> window)
    : session_(std::move(session)), window_(std::move(window)) {}

Window::Window(Window&&) noexcept = default;
// The window and session this object already holds are destroyed before the other's are taken
// over.
Window& Window::operator=(Window&& other) noexcept {
    reset();
    session_ = std::move(other.session_);
    window_ = std::move(other.window_);
    return *this;
}

Window::~Window() { reset(); }

void Window::reset() {
    // The window goes first because it was built over the session.
    window_.reset();
    session_.reset();
}

Window createWindow(bool show, LinkClock* clock) {
    auto session = clock ? std::make_unique<Session>(*clock) : std::make_unique<Session>();
    // The recorder is looked up at each tone, so a recorder made after the window still gets that
    // window's tones, and none is needed at all.
    session->setToneSink([](int hz, int ms) {
        if (BeepRecorder* recorder = currentRecorder()) recorder->tones.emplace_back(hz, ms);
    });
    auto form = std::make_unique<TfrmModule>(*session);
    Window window(std::move(session), std::move(form));
    if (show) {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was not shown");
    }
    return window;
}

MessageBoxAnswerer::MessageBoxAnswerer() : timer_(new QTimer) {
    timer_->setInterval(20);
    // The check runs only while the event loop turns, for example inside a modal box's own loop.
    // The destructor deletes the timer, so the callback never runs after this object is gone.
    QObject::connect(timer_, &QTimer::timeout, [this] {
        const auto boxes = QApplication::topLevelWidgets();
        for (QWidget* widget : boxes) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible()) {
                texts << box->text();
                box->accept();
            }
        }
    });
    timer_->start();
}

MessageBoxAnswerer::~MessageBoxAnswerer() { delete timer_; }

int runTests(QObject* test, int argc, char** argv) {
    QxApplication app(argc, argv);
    // Closing one test's window must not end the application before the remaining tests run.
    QApplication::setQuitOnLastWindowClosed(false);
    applyClassicLook(app);
    return QTest::qExec(test, argc, argv);
}

} // namespace guitest
