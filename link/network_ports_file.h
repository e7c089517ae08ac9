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

#include "link/config_file_problem.h"
#include "link/network_url.h"

struct NetworkPorts {
    std::map<int, NetworkUrl> ports;               // COM number -> URL
    std::vector<ConfigFileProblem> unreadable;     // the lines that give no number, each with its line and why
    ConfigFileProblem fileProblem;                 // NetworkPortsUnreadable: the file is there but cannot be read
};

std::string networkPortsPath(const std::string& configDir);

// "COM5" (any case) -> 5 when in FirstComNumber .. LastComNumber, as the
// file names COM numbers.
std::optional<int> comNumberOf(const std::string& word);

// Blank lines and lines starting with '#' are comments. A COM number given
// twice keeps its first line; the later one is unreadable. The problems of
// unreadable lines name path as their file.
NetworkPorts parseNetworkPorts(const std::string& text, const std::string& path = {});

// The file, or what is wrong with it. No file is no network ports.
NetworkPorts loadNetworkPorts(const std::string& configDir);

// The text with COM n given to the URL: its line replaced where it has one,
// else a line added at the end. Every other line stays as written.
std::string withNetworkPort(const std::string& text, int comNo, const NetworkUrl& url);
// The text without COM n's line(s). Every other line stays as written.
std::string withoutNetworkPort(const std::string& text, int comNo);

struct NetworkPortsEdit {
    bool changed = false;        // remove: false when COM n had no line
    ConfigFileProblem problem;   // NetworkPortsUnreadable or NetworkPortsNotSaved: nothing was changed
    bool ok() const { return problem.ok(); }
};

// Reads, edits and saves the file in one step (temporary file, rename).
NetworkPortsEdit addNetworkPort(const std::string& configDir, int comNo, const NetworkUrl& url);
NetworkPortsEdit removeNetworkPort(const std::string& configDir, int comNo);
