#pragma once
// The words of what is wrong with a file in the configuration folder
// (com-numbers, network-ports) and of why a text is not a network port's URL,
// in the three languages of the failure table (0 English, 1 simplified,
// 2 traditional Chinese; any other number reads as English), each with a
// stable lower-case name for JSON. Plain C++: qx530ctl and the window read it.
#include <string>

#include "ports/config_file_problem.h"
#include "transport/network_url.h"

// "com-numbers-damaged", "bad-url", ...; stable, scripts read it.
const char* configFileErrorName(ConfigFileError error);
// "no-port-after-host", ...; stable, scripts read it.
const char* urlProblemName(UrlProblem problem);

// "no :PORT after the host"
std::string urlProblemText(UrlProblem problem, int language);

// The file (and the line) first, then what is wrong, the system's words
// where it gave some, what the program does about it, and what to do:
// "/home/u/.config/.../network-ports line 2 (COM3 x): does not start with
//  COM1 .. COM16; left out. Each line is a COM number and the port's URL:
//  COM5 rfc2217://HOST:PORT."
std::string configFileProblemText(const ConfigFileProblem& problem, int language);

// An edit of network-ports that could not be made: "COM5 not changed: ...".
std::string networkPortNotChangedText(int comNo, const ConfigFileProblem& problem, int language);

// An edit of network-ports that was made, or had nothing to change.
struct NetworkPortEdited {
    bool adding = false;
    bool changed = false;
    int comNo = 0;
    std::string url;          // adding: the port's URL
    std::string earlierUrl;   // the URL the number had before; empty when none
    std::string file;         // network-ports
    int lineNo = 0;           // the line replaced, added or removed
    std::string nowUrl;       // removing: the URL a later line of the number gives it now; empty when none
    int nowLineNo = 0;        // that later line
};
// "COM5 = rfc2217://h:7000, line 2 of FILE (was socket://h:4001)",
// "line 2 of FILE removed (was COM5 socket://h:4001); COM5 is no longer a network port".
std::string networkPortEditedText(const NetworkPortEdited& edit, int language);
