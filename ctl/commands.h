#pragma once
// qx530ctl's commands, one entry each: the word that names it, the
// arguments it takes, its help, where it works and the function that runs
// it. The command line, the help text and the run all read this table, so a
// new command is an entry here, its function in CtlRun and its tests.
#include <string>
#include <vector>

class CtlRun;
class CommandWords;
struct PlaceTask;
enum class CtlStatus : int;

// Where a command works, which decides the options it takes and how it runs.
enum class CtlReach {
    NoPort,      // opens nothing: no place, line setting or ID
    EveryPort,   // tries COM1..COM16 itself: no place or ID; --line narrows it
    OnePlace,    // one place (the given or the saved one), held for as long as it runs
    Places,      // the places given, all at once, or the saved one
};

struct CtlCommandSpec {
    const char* name;
    const char* usage;   // its arguments as the help shows them; empty: none
    const char* help;    // one line or more, each continued under the first
    CtlReach reach;
    bool timed;          // runs until stopped: takes --outputs and --seconds
    // Reads the command's own words into the options; null: it takes none.
    void (*readArguments)(CommandWords& words);
    CtlStatus (CtlRun::*run)(PlaceTask& at);
};

const std::vector<CtlCommandSpec>& ctlCommands();
// The entry of that name; null when there is none.
const CtlCommandSpec* findCtlCommand(const std::string& name);
