// Program entry: the classic look, the one window, the message loop.
#include "app/application.h"
#include "app/command_line.h"
#include "app/display_check.h"
#include "app/frm_module.h"
#include "app/look.h"
#include "app/text_console.h"
#include "base/config_directory.h"
#include "i18n/reasons.h"
#include "res/pictures.h"
#include "store/program_backend.h"
#include "store/settings.h"
#include "trace/trace_sink.h"

#include <QScreen>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Writes the whole text and reports whether it reached the stream, so that
// "--version > /dev/full" does not claim success.
bool writeAll(std::FILE* stream, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before QApplication exists, so --help and --version need no display.
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action != CommandLine::Action::OpenWindow) useStartingConsole();
    switch (commandLine.action) {
    case CommandLine::Action::Help: return writeAll(stdout, helpText()) ? 0 : 1;
    case CommandLine::Action::Version: return writeAll(stdout, versionText()) ? 0 : 1;
    case CommandLine::Action::UsageError:
        // Nothing better to do if standard error is gone too: the exit code says it.
        static_cast<void>(writeAll(stderr, usageErrorText(commandLine)));
        return 2;
    case CommandLine::Action::OpenWindow: break;
    }

    // Without a display Qt would abort with advice that helps nobody; say what
    // is missing, in the window's stored language, and what works instead.
    if (!displayAvailable(currentDisplayEnvironment())) {
        const auto backend = store::programSettingsBackend(configDirectory());
        const int language = store::loadSettings(*backend).settings.languageNo();
        static_cast<void>(writeAll(stderr, noDisplayText(language).toStdString()));
        return 1;
    }

    // Qt sees only the program name: our own options are not Qt's, and every
    // other argument is ignored.
    // Both outlive the application object, as Qt requires.
    int qtArgc = 1;
    char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("qx530config"), nullptr};

    QxApplication app(qtArgc, qtArgv);
    try {
        QApplication::setApplicationName(QStringLiteral("VELDO QX530RM-V3 Config"));
        QApplication::setWindowIcon(windowIconPicture());
        // Ties the window to the installed desktop entry (and its icon) on Wayland.
        QGuiApplication::setDesktopFileName(QStringLiteral("qx530config"));
        applyClassicLook(app);

        // Every exchange goes to the logging category (off unless enabled)
        // and, with --trace, to the trace file.
        TraceSink trace("qx530config");
        if (commandLine.trace) {
            const std::string path =
                commandLine.traceFile && !commandLine.traceFile->empty() ? *commandLine.traceFile
                                                                         : defaultTraceFile(configDirectory());
            if (const auto reason = trace.openFile(path))
                static_cast<void>(writeAll(stderr, "qx530config: no trace file " + path + ": " + *reason + "\n"));
        }

        Session session;
        session.link().setTraceHook(trace.hook());
        TfrmModule window(session);   // lays out the controls and runs FormCreate
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window.move(screen->availableGeometry().center() - window.rect().center());
        window.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown exception."));
    }
    return 0;
}
