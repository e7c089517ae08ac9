#pragma once
// Shared by the window tests: a configuration home of their own, the tones
// recorded instead of played, the window started as the program starts it,
// message boxes answered, and a main() with the program's application object
// and look.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "app/frm_module.h"
#include "support_controls.h"

namespace guitest {

// XDG_CONFIG_HOME points at a fresh folder for the object's life. The program
// folder holds an empty ports/ map, so no COM port exists.
class ConfigHome {
public:
    ConfigHome();
    ~ConfigHome();
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    QString home() const { return dir_.path(); }
    QString folder() const;                      // .../VELDO/QX530RM2Config
    QString settingsPath() const { return folder() + "/settings.reg"; }

    void writeSettings(const QByteArray& text) const;   // the whole file
    // REGEDIT4, the program's key and these value lines.
    void writeValues(const QStringList& valueLines) const;
    QByteArray settings() const;                 // empty when there is no file
    bool settingsExist() const;
    // A value of the program's key as stored; empty (nullopt) when the file,
    // the key or the value is missing or the value holds the other type.
    QString storedText(const char* name) const;
    std::optional<int> storedInteger(const char* name) const;

    // The record journal's folder: the data folder is the same home.
    QString recordsFolder() const { return folder() + "/records"; }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPreviousData_ = false;
    QByteArray previousData_;
    bool hadPrevious_ = false;
};

// Records the tones of every window the tests create while it lives; without
// one, those windows are silent.
class BeepRecorder {
public:
    BeepRecorder();
    ~BeepRecorder();
    BeepRecorder(const BeepRecorder&) = delete;
    BeepRecorder& operator=(const BeepRecorder&) = delete;
    std::vector<std::pair<int, int>> tones;   // (Hz, ms)

private:
    BeepRecorder* previous_;
};

// A window over a session of its own, as the program has it: the session
// outlives the window and goes with it.
class Window {
public:
    Window() = default;
    Window(std::unique_ptr<Session> session, std::unique_ptr<TfrmModule> window);
    Window(Window&&) noexcept;
    Window& operator=(Window&&) noexcept;
    ~Window();
    TfrmModule* get() const { return window_.get(); }
    TfrmModule* operator->() const { return window_.get(); }
    TfrmModule& operator*() const { return *window_; }
    explicit operator bool() const { return window_ != nullptr; }
    Session& session() const { return *session_; }
    void reset();

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<TfrmModule> window_;
};
// Creates the session and the window (layout and FormCreate) and, unless
// told otherwise, shows it and waits until it is exposed. The link runs on
// `clock`, the system's unless given.
Window createWindow(bool show = true, LinkClock* clock = nullptr);

// Closes every message box that opens while the object lives, keeping its text.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;
    QStringList texts;

private:
    class QTimer* timer_;
};

int runTests(QObject* test, int argc, char** argv);

} // namespace guitest

#define QX_GUI_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv) {                                                              \
        TestClass test;                                                                            \
        return guitest::runTests(&test, argc, argv);                                               \
    }
