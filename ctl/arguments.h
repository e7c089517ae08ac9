#pragma once
// The command line of qx530ctl as a pure function: the words after the
// program name in, the options of one run or a usage error out. Nothing is
// opened or read here, so that every mistake is caught before a byte is sent.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

enum class CtlCommand {
    Scan,            // find the controller and identify it; saves where it was found
    Info,            // identify it at the saved place
    SetClock,        // its clock from the PC or from a given time
    Alarm,           // an alarm test of one of the seven kinds
    Card,            // the reader and a test card
    FactoryDefault,  // the clock, then the reset series
    LineSetting,     // its line setting
    Watch,           // the DI/DO watch
    Send,            // one console command and its reply frame
    AutoTest,        // the production test
    Ports,           // every COM number, its device and whether it can be opened now
};

struct CtlOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    CtlCommand command = CtlCommand::Scan;

    // Where the controller talks, when not at the saved place.
    int comNo = 0;                      // --port; 0: not given
    std::string device;                 // --device; empty: not given
    std::optional<int> lineIndex;       // --line, as an index 0..11
    bool allSettings = false;           // --all-settings (scan): every line setting on every port
    std::optional<std::string> id;      // --id; none: found by asking at the place

    bool json = false;
    bool trace = false;
    std::string traceFile;              // --trace=FILE; empty: the default file
    std::optional<int> language;        // 0 English, 1 simplified, 2 traditional Chinese; none: the stored one

    // The command's own arguments.
    std::optional<std::tm> clock;       // set-clock; none: the PC clock at sending time
    int alarmKind = 0;                  // alarm: 0..6
    std::string cardId;                 // card: up to 8 characters, sent as given
    int lineSetting = 0;                // line-setting: the new index 0..11
    std::string text;                   // send: the command text behind the ID
    std::string outputs = "0000";       // watch, auto-test: DO1..DO4 to drive
    int seconds = 0;                    // watch, auto-test: 0 runs until stopped
};

enum class UsageProblem {
    None,
    NoCommand,        // nothing to do
    UnknownCommand,
    UnknownOption,
    MissingValue,     // an option without its value
    BadValue,         // an option's or a command's argument of the wrong form
    Conflict,         // options that exclude each other, or an option the command does not take
    MissingArgument,  // a command without its argument
    ExtraArgument,    // more words than the command takes
};

// What was wrong: the argument by name and what was expected instead.
struct UsageError {
    UsageProblem problem = UsageProblem::None;
    std::string text;
};

struct ParsedCommandLine {
    CtlOptions options;
    UsageError error;
    bool ok() const { return error.problem == UsageProblem::None; }
};

ParsedCommandLine parseCtlArguments(const std::vector<std::string>& words);

// The names the commands and alarm kinds are given by.
const char* commandName(CtlCommand command);
extern const char* const AlarmKindNames[7];   // "off", "steal", ..., "duress"

std::string ctlHelpText();   // ends with a line break
