/*
 * Holds qx530ctl's command table as one static vector and finds an entry by its word. Each entry
 * pairs a command's usage and help text with its reach and whether it is timed. It also names the
 * reader of the command's own words and the CtlRun member that runs it. The run and the lookup
 * both go through ctlCommands(), so an entry added here becomes visible to each of them.
 */
#include "ctl/commands.h"

#include "ctl/arguments.h"
#include "ctl/ctl_run.h"

// The table is built once, on the first call, as a function-local static. It is const and never
// changed after that, so the pointers findCtlCommand returns stay valid for the whole run.
const std::vector<CtlCommandSpec>& ctlCommands() {
    // A help text with \n holds continuation lines of its entry. Only watch and auto-test are
    // timed, and those two are also the only OnePlace commands. runs and ports open no port, and
    // scan and discover try every port themselves.
    static const std::vector<CtlCommandSpec> commands = {
        {"scan", "", "find the controller on COM1..COM16 and identify it;\nsaves the port and line setting where it was found",
         CtlReach::EveryPort, false, nullptr, &CtlRun::scan},
        {"info", "", "identify the controller at the saved place", CtlReach::Places, false, nullptr, &CtlRun::info},
        {"set-clock", "[YYYY-MM-DD HH:MM:SS]", "set its clock (default: the PC clock)", CtlReach::Places, false,
         readClockArgument, &CtlRun::setClock},
        {"alarm", "KIND", "alarm test: 0..6 or off, steal, help, fire, gas, forced, duress", CtlReach::Places, false,
         readAlarmKindArgument, &CtlRun::alarm},
        {"card", "ID", "add the reader and the test card ID (up to 8 characters)", CtlReach::Places, false,
         readCardArgument, &CtlRun::card},
        {"factory-default", "", "set the clock, then reset to the factory settings", CtlReach::Places, false, nullptr,
         &CtlRun::factoryDefault},
        {"line-setting", "INDEX|TEXT", "change its line setting (0..11 or e.g. 38400,e,8,1)", CtlReach::Places, false,
         readLineSettingArgument, &CtlRun::lineSetting},
        {"watch", "", "DI/DO test: one line per change of the inputs and per\nrecord, until Ctrl-C, SIGTERM or --seconds",
         CtlReach::OnePlace, true, nullptr, &CtlRun::watch},
        {"send", "TEXT", "send TEXT behind the controller ID, show the reply frame", CtlReach::Places, false,
         readSendArgument, &CtlRun::send},
        {"auto-test", "", "the production test: clock, card, outputs and alarm, watch", CtlReach::OnePlace, true, nullptr,
         &CtlRun::autoTest},
        {"records", "",
         "fetch the records the controller holds, each kept in the journal\n"
         "before it is acknowledged; --max N stops after N;\n"
         "--export FILE writes the journal to FILE (.csv or .jsonl),\n"
         "narrowed by --from, --to, --serial and --place",
         CtlReach::Places, false, nullptr, &CtlRun::records},
        {"runs", "", "--export FILE writes the log of the auto tests to FILE\n(.csv or .jsonl), narrowed as records --export",
         CtlReach::NoPort, false, readRunsArguments, &CtlRun::runs},
        {"discover", "", "every controller on every COM number at once, at every\nline setting (or --line); saves nothing",
         CtlReach::EveryPort, false, nullptr, &CtlRun::discover},
        {"ports", "[add|remove ...]",
         "every COM number, its device and whether it can be opened;\n"
         "add COMn URL: COM n is the network port at URL from now on;\nremove COMn: COM n is no longer a network port",
         CtlReach::NoPort, false, readPortsArguments, &CtlRun::portsCommand},
    };
    return commands;
}

// Compares the word with each name exactly, so a different case or an abbreviation gives null. The
// first match wins, in the order of the table.
const CtlCommandSpec* findCtlCommand(const std::string& name) {
    for (const CtlCommandSpec& entry : ctlCommands())
        if (name == entry.name) return &entry;
    return nullptr;
}
