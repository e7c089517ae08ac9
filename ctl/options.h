#pragma once
// What one run of qx530ctl was asked to do: the verb, the places, the
// options, and the verb's own arguments as its reader took them; or a usage
// error. Filled by the command line (ctl/arguments.h), read by the run.
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "i18n/ctl_usage_texts.h"

class Verb;

// A place given on the command line: a COM number of the map or a device
// opened by its name, at a line setting of its own or at the run's.
struct CtlPlace {
    int comNo = 0;                   // --port N; 0: a device
    std::string device;              // --device NAME
    std::optional<int> lineIndex;    // PLACE@LINE, as an index 0..11
    std::string id;                  // PLACE@id=XX; empty: --id, else asked of the controller

    // "COM3" or the device's name, as results are prefixed with it.
    std::string name() const { return comNo > 0 ? "COM" + std::to_string(comNo) : device; }
};

// A verb's own arguments, as its reader took them. Each verb that takes
// words of its own derives what it keeps from this.
class VerbArguments {
public:
    virtual ~VerbArguments() = default;
    // The words that ask for these arguments again, in their one canonical
    // form: read back by the verb's reader, they give the same arguments.
    virtual std::vector<std::string> words() const = 0;
};

struct CtlOptions {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    const Verb* verb = nullptr;   // set whenever action is Run and parsing succeeded
    // What the verb's reader took from its words; null: it takes none, or
    // none were given.
    std::shared_ptr<const VerbArguments> arguments;

    // Where the controllers talk, when not at the saved place: every --port
    // (each a list: 1,3,5) and --device, in the order given.
    std::vector<CtlPlace> places;
    std::optional<int> lineIndex;       // --line, as an index 0..11
    bool allSettings = false;           // --all-settings (scan, discover): every line setting on every port
    std::optional<std::string> id;      // --id; none: found by asking at the place
    // discover --ids RANGE: the range as given and the IDs it names, in
    // order, each once; none: discover finds one controller per port.
    std::optional<std::string> idRange;
    std::vector<std::string> surveyIds;
    std::string writeSite;              // --write-site FILE: what discover --ids found, as a site file
    bool force = false;                 // --force: --write-site replaces a file already there
    // --site FILE: the places of a site file instead, each with its own line
    // setting and ID; all of them, or those named by --place.
    std::string siteFile;
    std::vector<std::string> placeNames;   // each --place as given: with --site, its names (NAME,NAME,...)

    bool json = false;
    bool trace = false;
    std::string traceFile;              // --trace=FILE; empty: the default file
    std::optional<int> language;        // 0 English, 1 simplified, 2 traditional Chinese; none: the stored one

    // The options some verbs take (each verb names those it takes).
    std::string outputs = "0000";       // --outputs: DO1..DO4 to drive
    int seconds = 0;                    // --seconds; 0 runs until stopped
    int maxRecords = 0;                 // --max; 0: until the controller has none
    // --export FILE: the journal or the log written to FILE (.csv or .jsonl),
    // no controller touched; only the lines of the dates from..to
    // (YYYY-MM-DD, either may be empty), the serial number and the place given.
    std::string exportFile;
    std::string fromDate, toDate, serialFilter, placeFilter;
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

// What was wrong: the argument by name and what was expected instead, put
// into words in the language the error is shown in.
struct UsageError {
    UsageProblem problem = UsageProblem::None;
    UsageMessage message;
    std::string text(int language = 0) const { return usageText(message, language); }
};
