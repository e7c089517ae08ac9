#pragma once
// What is wrong with a file the link keeps in the configuration folder
// (com-numbers, network-ports), kept as a value from the file up to the
// person: one kind plus the facts that explain it. Their words, and a stable
// name for each kind, live above the link (i18n/config_file_problems.h).
#include <string>

#include "transport/network_url.h"

enum class ConfigFileError {
    None,
    // com-numbers.
    ComNumbersDamaged,         // cannot be read as COM numbers: kept as keptAs, the numbering starts afresh
    ComNumbersDamagedInPlace,  // cannot be read as COM numbers nor kept aside (systemText): left alone,
                               // the numbers hold for this run only
    ComNumbersUnreadable,      // there but cannot be read (systemText): left alone, the numbering starts
                               // afresh and holds for this run only
    ComNumbersNotSaved,        // the file or its folder (path) cannot be written: the numbers hold for this run only
    // network-ports: the whole file.
    NetworkPortsUnreadable,    // there but cannot be read (systemText): no network port has a COM number
    NetworkPortsNotSaved,      // an edit: the file or its folder (path) cannot be written; the file is as it was
    NetworkPortsNotAFile,      // a folder, a device or a pipe stands at path or at the end of its links: it is
                               // neither read nor replaced, no network port has a COM number
    // network-ports: one line (lineNo, line), left out; the other lines still count.
    NoComNumber,               // does not start with a COM number in FirstComNumber .. LastComNumber
    NoUrl,                     // a COM number and nothing after it
    ExtraWords,                // more than a COM number and a URL
    BadUrl,                    // the URL (url) cannot be read; urlProblem says why
    ComNumberTwice,            // the line's COM number (comNo) is given an earlier line
};

struct ConfigFileProblem {
    ConfigFileError error = ConfigFileError::None;
    std::string path;          // the file, or the folder that could not be created
    std::string keptAs;        // ComNumbersDamaged: where the damaged file is now
    int lineNo = 0;            // a line of network-ports, 1-based
    std::string line;          // that line as written
    int comNo = 0;             // ComNumberTwice: the number
    std::string url;           // BadUrl: the URL as written
    UrlProblem urlProblem = UrlProblem::None;   // BadUrl: why it is not a URL of a network port
    std::string systemText;    // the system's own words (strerror, FormatMessage), where it gave some

    bool ok() const { return error == ConfigFileError::None; }
};

// A problem of the whole file at path, with the system's words.
inline ConfigFileProblem fileProblem(ConfigFileError error, const std::string& path, const std::string& systemText) {
    ConfigFileProblem problem;
    problem.error = error;
    problem.path = path;
    problem.systemText = systemText;
    return problem;
}
