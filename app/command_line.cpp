/*
 * Turns the program's arguments into a CommandLine in a single pass and supplies the texts printed
 * for help, version and usage errors. The loop only records things: the first --help or --version
 * in one slot and the first usage error in another. The action is settled after the loop, so an
 * error given after --help still wins. Trace options are applied as they come, so the last --trace
 * or --trace=FILE decides the trace file.
 */
#include "app/command_line.h"

#include "qx_version.h"

#include <string_view>

namespace {

constexpr std::string_view TraceOption = "--trace";

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    std::optional<CommandLine::Action> answer;  // --help or --version, the first one given
    std::optional<std::string> error;           // the first usage error
    // The null check stops the loop at a null entry even when argc counts further.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--") break;
        // Not an option (a file name, a lone "-"): the window opens anyway.
        if (arg.size() < 2 || arg.front() != '-') continue;

        if (arg == "--help" || arg == "--version") {
            if (!answer) answer = arg == "--help" ? CommandLine::Action::Help : CommandLine::Action::Version;
        } else if (arg == TraceOption) {
            // A bare --trace after --trace=FILE drops the file again: "--trace=a.log --trace"
            // traces to the default file.
            result.trace = true;
            result.traceFile.reset();
        } else if (arg.substr(0, TraceOption.size() + 1) == "--trace=") {
            const std::string_view file = arg.substr(TraceOption.size() + 1);
            if (file.empty()) {
                if (!error) error = "option '--trace=' needs a file name";
            } else {
                result.trace = true;
                result.traceFile = std::string(file);
            }
        } else if (arg.substr(0, 7) == "--help=" || arg.substr(0, 10) == "--version=") {
            // "--help=yes" gives "option '--help' takes no value": the name is cut at the first
            // '='.
            if (!error) error = "option '" + std::string(arg.substr(0, arg.find('='))) + "' takes no value";
        } else if (!error) {
            error = "unknown option '" + std::string(arg) + "'";
        }
    }
    if (error) {
        result.action = CommandLine::Action::UsageError;
        result.error = *error;
    } else if (answer) {
        result.action = *answer;
    }
    return result;
}

std::string helpText() {
    return "Usage: qx530config [--trace[=FILE]]\n"
           "Finds, configures and tests a QX530RM-V3 door access controller on a serial port.\n"
           "\n"
           "  --trace[=FILE]  also write every frame sent and received to FILE\n"
           "                  (default: trace.log in the configuration folder)\n"
           "  --help          show this help and exit\n"
           "  --version       show the version and exit\n"
           "\n"
#ifdef _WIN32
           "Configuration folder: %LOCALAPPDATA%\\VELDO\\QX530RM2Config\\\n";
#else
           "Configuration folder: ${XDG_CONFIG_HOME:-$HOME/.config}/VELDO/QX530RM2Config/\n";
#endif
}

std::string versionText() { return std::string("qx530config ") + QX_VERSION + "\n"; }

std::string usageErrorText(const CommandLine& commandLine) {
    return "qx530config: " + commandLine.error + "\nTry 'qx530config --help' for more information.\n";
}
