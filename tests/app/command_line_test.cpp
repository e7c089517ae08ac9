// The window program's command line: what each argument list leads to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "qx530config");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

}  // namespace

TEST(CommandLine, ArgumentListsAndTheirOutcome) {
    struct Case {
        const char* name;
        std::vector<const char*> args;
        Action action;
        bool trace;
        std::optional<std::string> traceFile;
        std::string error;
    };
    const Case cases[] = {
        {"nothing opens the window", {}, Action::OpenWindow, false, {}, ""},
        {"operands are ignored", {"COM3", "-", "file.txt"}, Action::OpenWindow, false, {}, ""},
        {"help", {"--help"}, Action::Help, false, {}, ""},
        {"version", {"--version"}, Action::Version, false, {}, ""},
        {"first of help and version wins", {"--version", "--help"}, Action::Version, false, {}, ""},
        {"help after an operand", {"COM3", "--help"}, Action::Help, false, {}, ""},
        {"trace to the default file", {"--trace"}, Action::OpenWindow, true, {}, ""},
        {"trace to a file", {"--trace=/tmp/x.log"}, Action::OpenWindow, true, "/tmp/x.log", ""},
        {"file keeps an equals sign", {"--trace=a=b"}, Action::OpenWindow, true, "a=b", ""},
        {"last trace wins", {"--trace=a.log", "--trace"}, Action::OpenWindow, true, {}, ""},
        {"trace's file is not the next argument", {"--trace", "x.log"}, Action::OpenWindow, true, {}, ""},
        {"trace with help", {"--trace=a.log", "--help"}, Action::Help, true, "a.log", ""},
        {"unknown long option", {"--x"}, Action::UsageError, false, {}, "unknown option '--x'"},
        {"unknown short option", {"-v"}, Action::UsageError, false, {}, "unknown option '-v'"},
        {"Qt's own options are not ours", {"-platform", "offscreen"}, Action::UsageError, false, {},
         "unknown option '-platform'"},
        {"prefix of an option", {"--trac"}, Action::UsageError, false, {}, "unknown option '--trac'"},
        {"option with a longer name", {"--traces"}, Action::UsageError, false, {}, "unknown option '--traces'"},
        {"case matters", {"--HELP"}, Action::UsageError, false, {}, "unknown option '--HELP'"},
        {"error wins over help", {"--help", "--x"}, Action::UsageError, false, {}, "unknown option '--x'"},
        {"first error is named", {"--y", "--x"}, Action::UsageError, false, {}, "unknown option '--y'"},
        {"empty trace file", {"--trace="}, Action::UsageError, false, {}, "option '--trace=' needs a file name"},
        {"help takes no value", {"--help=all"}, Action::UsageError, false, {}, "option '--help' takes no value"},
        {"version takes no value", {"--version=1"}, Action::UsageError, false, {},
         "option '--version' takes no value"},
        {"double dash ends the options", {"--", "--x", "--help"}, Action::OpenWindow, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine got = parse(c.args);
        EXPECT_EQ(got.action, c.action);
        EXPECT_EQ(got.trace, c.trace);
        EXPECT_EQ(got.traceFile, c.traceFile);
        EXPECT_EQ(got.error, c.error);
    }
}

TEST(CommandLine, NoArgumentVectorAtAll) {
    // argc 0 happens when a program is started with an empty argument vector.
    const char* const none[] = {nullptr};
    EXPECT_EQ(parseCommandLine(0, none).action, Action::OpenWindow);
}

TEST(CommandLine, TextsForTheTerminal) {
    const std::string version = versionText();
    EXPECT_EQ(version.rfind("qx530config ", 0), 0u) << version;
    EXPECT_EQ(version.back(), '\n');
    EXPECT_EQ(version.find(' ', 12), std::string::npos) << "one word after the name: " << version;

    const std::string help = helpText();
    for (const char* option : {"--trace[=FILE]", "--help", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;

    EXPECT_EQ(usageErrorText(parse({"--x"})),
              "qx530config: unknown option '--x'\nTry 'qx530config --help' for more information.\n");
}
