#pragma once
// The words of a site file's faults in the three languages of the failure
// table (0 English, 1 simplified, 2 traditional Chinese; any other number
// reads as English), each with a stable lower-case name for JSON. Plain C++.
#include <string>

#include "site/site_file.h"

// "duplicate-name", ...; stable, scripts read it.
const char* siteFileErrorName(SiteFileError error);

// "site.toml line 4, column 8: the ID must be two printable ASCII characters
// (\"1\")". file is the site file as the person named it.
std::string siteFileProblemText(const SiteFileProblem& problem, const std::string& file, int language);
