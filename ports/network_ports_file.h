#pragma once
// The file network-ports in the configuration folder: COM numbers given to
// ports behind network device servers, one "COMn URL" a line, written by the
// user or by `qx530ctl ports add/remove`. Lines that cannot be read are
// reported and otherwise left alone: the program never rewrites the file on
// its own, and an edit changes only the line it is about.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports/config_file_problem.h"
#include "transport/network_url.h"

struct NetworkPorts {
    std::map<int, NetworkUrl> ports;               // COM number -> URL
    std::map<int, int> lineNos;                    // COM number -> the line (1-based) that gives it its URL
    std::vector<ConfigFileProblem> unreadable;     // the lines that give no number, each with its line and why
    ConfigFileProblem fileProblem;                 // NetworkPortsUnreadable: the file is there but cannot be read
};

std::string networkPortsPath(const std::string& configDir);

// "COM5" (any case) -> 5 when in FirstComNumber .. LastComNumber, as the
// file names COM numbers.
std::optional<int> comNumberOf(const std::string& word);

// Blank lines and lines starting with '#' are comments. A COM number given
// twice keeps the first line that gives it a URL; a later one is unreadable.
// An unreadable line that starts with a COM number carries it (comNo). The
// problems of unreadable lines name path as their file.
NetworkPorts parseNetworkPorts(const std::string& text, const std::string& path = {});

// The file, or what is wrong with it. No file is no network ports.
NetworkPorts loadNetworkPorts(const std::string& configDir);

// What an edit did to the lines of its COM number. Only the line in force
// for the number (the first line that gives it a URL) is ever changed; the
// other lines of the number stay as written and are told as they stand.
struct NetworkPortsEdit {
    bool changed = false;          // false: the URL was already so (add), or no line gave COM n a URL (remove)
    int lineNo = 0;                // the line replaced, added or removed; 0 when none
    std::string earlierUrl;        // the URL COM n had before; empty when none
    std::optional<NetworkUrl> nowUrl;   // after the edit: the URL COM n has, from line nowLineNo
    int nowLineNo = 0;
    std::vector<ConfigFileProblem> otherLines;   // after the edit: the other lines of COM n, left out, each with why
    ConfigFileProblem problem;     // NetworkPortsUnreadable, NetworkPortsNotAFile or NetworkPortsNotSaved:
                                   // nothing was changed
    bool ok() const { return problem.ok(); }
};

struct EditedNetworkPorts {
    std::string text;
    NetworkPortsEdit edit;
};

// The text with COM n given to the URL: the line in force for n replaced
// (its line break kept), else a line added at the end. Every other byte stays
// as written. The problems of other lines name path as their file.
EditedNetworkPorts withNetworkPort(const std::string& text, int comNo, const NetworkUrl& url,
                                   const std::string& path = {});
// The text without the line in force for n; a later line of n then gives it
// its URL. Every other byte stays as written.
EditedNetworkPorts withoutNetworkPort(const std::string& text, int comNo, const std::string& path = {});

// Reads, edits and saves the file in one step (temporary file, rename).
NetworkPortsEdit addNetworkPort(const std::string& configDir, int comNo, const NetworkUrl& url);
NetworkPortsEdit removeNetworkPort(const std::string& configDir, int comNo);
