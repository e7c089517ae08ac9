#pragma once
// The window program's command line. Everything that is not an option opens
// the window as usual; --help and --version answer on standard output instead,
// --trace[=FILE] asks for the traffic trace, and an unknown option is a usage
// error. Plain C++: it is read before Qt (or a display) is touched.
#include <optional>
#include <string>

struct CommandLine {
    enum class Action { OpenWindow, Help, Version, UsageError };

    Action action = Action::OpenWindow;
    bool trace = false;                    // --trace or --trace=FILE
    std::optional<std::string> traceFile;  // FILE of --trace=FILE; empty: the default file
    std::string error;                     // for UsageError: what was wrong, without the program name
};

// argv[0] is the program name and is skipped. A usage error anywhere wins over
// --help and --version; between those two the first one given wins. "--" ends
// the options: what follows is not looked at.
CommandLine parseCommandLine(int argc, const char* const* argv);

std::string helpText();     // ends with a newline
std::string versionText();  // "qx530config 1.2.3\n"
// The line for standard error: program name, the error, the hint at --help.
std::string usageErrorText(const CommandLine& commandLine);
