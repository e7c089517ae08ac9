#pragma once
// The command line of qx530ctl as a pure function: the words after the
// program name in, the options of one run or a usage error out. Nothing is
// opened or read here, so that every mistake is caught before a byte is sent.
// The options are one table (ctl/arguments.cpp) that the parser, the help
// text and the checks of what goes with what all read; the verbs and their
// readers are in ctl/verbs/.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "ctl/options.h"
#include "ctl/verb.h"

struct ParsedCommandLine {
    CtlOptions options;
    UsageError error;
    bool ok() const { return error.problem == UsageProblem::None; }
};

ParsedCommandLine parseCtlArguments(const std::vector<std::string>& words);

std::string ctlHelpText();   // ends with a line break

// The language a usage error is shown in when the command line names one:
// the last good --language among the options, even when an option before
// or after it is at fault; none otherwise.
std::optional<int> languageAsked(const std::vector<std::string>& words);

// What the readers of options and verbs share.
std::string quoted(const std::string& text);   // "\"text\""
std::string lowerCase(std::string text);
bool printableAscii(const std::string& text);
// A whole decimal number within [low, high], nothing else in the text.
std::optional<int> wholeNumber(const std::string& text, int low, int high);
// The twelve line settings as a list: "4800,n,8,1, 4800,e,8,1, ...".
std::string lineSettingList();
// An index 0..11, or one of the twelve texts (any case).
std::optional<int> lineSettingOf(const std::string& text);
// "YYYY-MM-DD HH:MM:SS" (or with a T between date and time), a real date of
// the calendar with four-digit year.
std::optional<std::tm> dateTimeOf(const std::string& text);
// The canonical form of a time: "YYYY-MM-DD HH:MM:SS".
std::string dateTimeText(const std::tm& when);
