#pragma once
// The command line of qx530ctl as a pure function: the words after the
// program name in, the options of one run or a usage error out. Nothing is
// opened or read here, so that every mistake is caught before a byte is sent.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ctl/commands.h"
#include "transport/network_url.h"

// A place given on the command line: a COM number of the map or a device
// opened by its name, at a line setting of its own or at the run's.
struct CtlPlace {
    int comNo = 0;                   // --port N; 0: a device
    std::string device;              // --device NAME
    std::optional<int> lineIndex;    // PLACE@LINE, as an index 0..11

    // "COM3" or the device's name, as results are prefixed with it.
    std::string name() const { return comNo > 0 ? "COM" + std::to_string(comNo) : device; }
};

struct CtlOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    const CtlCommandSpec* command = nullptr;   // set whenever action is Run and parsing succeeded

    // Where the controllers talk, when not at the saved place: every --port
    // (each a list: 1,3,5) and --device, in the order given.
    std::vector<CtlPlace> places;
    std::optional<int> lineIndex;       // --line, as an index 0..11
    bool allSettings = false;           // --all-settings (scan, discover): every line setting on every port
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
    int maxRecords = 0;                 // records: stop after this many; 0: until the controller has none
    // records --export FILE: the journal written to FILE (.csv or .jsonl),
    // no controller touched; only the records of the dates from..to
    // (YYYY-MM-DD, either may be empty), the serial number and the place given.
    std::string exportFile;
    std::string fromDate, toDate, serialFilter, placeFilter;
    // ports: list them, or give a COM number to a network port, or take it back.
    enum class PortsEdit { List, Add, Remove };
    PortsEdit portsEdit = PortsEdit::List;
    int networkComNo = 0;                   // ports add/remove: 1..16
    std::optional<NetworkUrl> networkUrl;   // ports add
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

// The names the alarm kinds are given by.
extern const char* const AlarmKindNames[7];   // "off", "steal", ..., "duress"

std::string ctlHelpText();   // ends with a line break

// The range of COM numbers in qx530ctl's words: "1 to 16", or with the
// prefix "COM" "COM1 to COM16".
std::string comRangeText(const std::string& prefix = "");

// A command's own words as its entry's reader sees them: the words, the
// options they go into, and the usage error of the first one at fault.
class CommandWords {
public:
    CommandWords(const std::string& command, const std::vector<std::string>& words, CtlOptions& options,
                 UsageError& error)
        : command_(command), words_(words), options_(options), error_(error) {}

    const std::vector<std::string>& words() const { return words_; }
    CtlOptions& options() { return options_; }
    bool ok() const { return error_.problem == UsageProblem::None; }

    // False after an error for a word beyond the first count.
    bool atMost(std::size_t count);
    // The one word the command takes, or null after an error.
    const std::string* one(const std::string& expected);
    // "COMMAND: expected EXPECTED, got GOT" (got as given, quoted or not).
    void bad(const std::string& expected, const std::string& got);
    // "COMMAND: missing EXPECTED".
    void missing(const std::string& expected);

private:
    void fail(UsageProblem problem, std::string text);

    std::string command_;
    const std::vector<std::string>& words_;
    CtlOptions& options_;
    UsageError& error_;
};

// The readers of the commands that take words of their own.
void readClockArgument(CommandWords& words);         // set-clock [YYYY-MM-DD HH:MM:SS]
void readAlarmKindArgument(CommandWords& words);     // alarm KIND
void readCardArgument(CommandWords& words);          // card ID
void readLineSettingArgument(CommandWords& words);   // line-setting INDEX|TEXT
void readSendArgument(CommandWords& words);          // send TEXT
void readRunsArguments(CommandWords& words);         // runs --export FILE
void readPortsArguments(CommandWords& words);        // ports [add COMn URL | remove COMn]
