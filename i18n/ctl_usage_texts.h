#pragma once
// qx530ctl's usage errors in the three languages of its other lines (0
// English, 1 simplified, 2 traditional Chinese; any other number reads as
// English). The command line says what was wrong as a UsageMessage: a text of
// this table and what fills its %1, %2, ... in order, each filler either the
// words as given (an option's or a command's name, a value as typed) or a
// message of its own ("expected a date as YYYY-MM-DD" holds the text of what
// a date is). The words are made only when the message is shown, in the
// language asked then. Option names, command names and literal values stay as
// they are in every language. Plain C++.
#include <string>
#include <utility>
#include <vector>

#include "transport/network_url.h"

enum class UsageText {
    Words,                   // no text: the words as they are
    UrlProblem,              // why a text is not a network port's URL (the configuration files' words)
    TryHelp,                 // the line under every usage error
    // Lists of names.
    ListMore,                // %1 the names so far, %2 one more
    Or,                      // %1 the names so far, %2 the last
    // What the command line holds.
    NoCommand,               // %1 the commands
    UnknownCommand,          // %1 the word, quoted; %2 the commands
    UnknownOption,           // %1 the word, quoted
    TakesNoValue,            // %1 option, %2 the value, quoted
    MissingValue,            // %1 option, %2 what it expects
    ExpectedGot,             // %1 option or command, %2 what it expects, %3 what it got
    BadNetworkPort,          // %1 option, %2 the URL, quoted, %3 why
    GivenTwice,              // %1 the place
    BadPlaceId,              // %1 option, %2 the place, quoted
    WithTraceHint,           // %1 the error, %2 the word taken for --trace's file
    UnexpectedArgument,      // %1 command, %2 the word, quoted
    TakesNoArgument,         // %1 command, %2 the word, quoted
    MissingArgument,         // %1 command, %2 what it expects
    Characters,              // %1 how many
    GotWhy,                  // %1 what was given, %2 why it is not right
    // What goes with what.
    NotWithSearch,           // %1 option, %2 command, %3 the first COM number, %4 the last
    NotWithNoPort,           // %1 option, %2 command
    OnePlaceOnly,            // %1 command
    OnlyWith,                // %1 option, %2 the commands
    AllSettingsAndLine,
    IdNotWithSearch,         // %1 command
    PlaceIdNotWithSurvey,    // %1 option, %2 command
    NarrowsExport,           // %1 option, %2 the commands with --export
    NotWithExport,           // %1 option
    NotWithSite,             // %1 option
    FromAfterTo,             // %1 from, %2 to
    // What a value must be.
    ExpectPort,              // %1 the first COM number, %2 the last
    ExpectDevice,
    ExpectLine,              // %1 the line settings
    ExpectId,
    ExpectIdRange,
    ExpectSiteFile,
    ExpectOutputs,
    ExpectSeconds,
    ExpectMax,
    ExpectExportFile,
    ExpectDate,
    ExpectSerial,
    ExpectPlace,
    ExpectTraceFile,
    ExpectLanguage,
    ExpectAlarmKind,         // %1 the kinds' names
    ExpectCardId,            // %1 the most characters
    ExpectNewLine,           // %1 the line settings
    ExpectPortsEdit,
    ExpectComNumber,         // %1 the first COM number, %2 the last
    ExpectNetworkUrl,
    ExpectCommandText,       // %1 the most characters
    ExpectDateTime,
    ExpectRunsExport,
};

// A usage error before it is put into words: a text and its fillers, or the
// words as they are.
struct UsageMessage {
    UsageMessage() = default;
    // The words as given: the filler most messages take, written in place.
    UsageMessage(std::string words) : words(std::move(words)) {}   // NOLINT(google-explicit-constructor)
    UsageMessage(const char* words) : words(words) {}              // NOLINT(google-explicit-constructor)
    UsageMessage(UsageText text, std::vector<UsageMessage> values = {}) : text(text), values(std::move(values)) {}
    explicit UsageMessage(UrlProblem problem) : text(UsageText::UrlProblem), urlProblem(problem) {}

    UsageText text = UsageText::Words;
    std::string words;                         // Words: shown as they are
    UrlProblem urlProblem = UrlProblem::None;  // UrlProblem: which
    std::vector<UsageMessage> values;          // %1, %2, ... in order
};

// "a, b or c": the names joined as a sentence says them.
UsageMessage usageAlternatives(const std::vector<std::string>& names);

// The message in words, every filler in the same language.
std::string usageText(const UsageMessage& message, int language);
