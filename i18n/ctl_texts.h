#pragma once
// qx530ctl's own lines, around the failures' reasons and the window's
// messages, in the three languages of the failure table (0 English, 1
// simplified, 2 traditional Chinese; any other number reads as English).
// Each text may hold %1 to %9, filled in order; the JSON a script reads
// stays English and is made elsewhere. Plain C++.
#include <initializer_list>
#include <string>

enum class CtlText {
    NoPlaceSaved,        // %1 command: no place given and none saved
    TraceNotWritable,    // %1 file, %2 the system's words
    NotAsExpected,       // an operation failed without a failure of the link
    ScanStopped,         // %1 the signal
    DiscoverStopped,     // %1 the signal
    NothingAnswered,     // no controller on any port that opened
    PlaceNotSaved,       // %1 why
    NowTalksAt,          // %1 the line setting
    RunScanToSave,       // follows NowTalksAt when the saved place no longer holds
    EndedNotKept,        // %1 command
    EndedAfter,          // %1 command, %2 seconds
    EndedBySignal,       // %1 command, %2 the signal
    EndedFailed,         // %1 command
    Inputs,              // %1 the inputs, after the controller's clock
    Record,              // %1 the record's text
    RecordAgain,         // behind a record the journal already held
    RecordKept,          // %1 one, %2 the journal file
    RecordsKept,         // %1 how many, %2 the journal file
    RecordKeptNextNot,   // %1 one, kept before one that could not be
    RecordsKeptNextNot,  // %1 how many, kept before one that could not be
    StoppedAtMax,        // follows RecordsKept
    StoppedAnswering,    // follows RecordsKept
    RecordsWritten,      // %1 written, %2 of how many, %3 the file
    RunsWritten,         // %1 written, %2 of how many, %3 the file
    ControllerFound,     // %1 one
    ControllersFound,    // %1 how many
    // discover --ids: where each port's survey is, and what it met.
    SurveySearching,     // %1 port, %2 setting 1..12, %3 its text
    SurveyAsking,        // %1 port, %2 line setting, %3 1..N, %4 N, %5 the ID
    SurveyIdentifying,   // %1 port, %2 the ID
    FindCollided,        // %1 port, %2 line setting
    IdCollided,          // %1 port, %2 the ID
    // --write-site
    SiteExists,          // %1 file
    SiteNotWritable,     // %1 file, %2 the system's words
    SiteNothingFound,    // %1 file
    SiteStopped,         // %1 file
    SitePlaceWritten,    // %1 one, %2 file
    SitePlacesWritten,   // %1 how many, %2 file
    SiteNotRead,         // %1 the site file: after its faults
    SiteNoPlaces,        // %1 the site file
    UnknownSitePlace,    // %1 the name as given, %2 the site file, %3 its names
    SiteOnePlaceOnly,    // %1 command, %2 how many places the site gives
    ComBeyondMap,        // %1 "COM17": a site's COM number no device stands behind
    SitePlaceFound,      // discover --site
    SitePlaceSilent,
    SitePlaceChanged,    // %1 what the note says, %2 what answered
    SiteChecked,         // %1 found, %2 silent, %3 changed
};

// The text with its %1, %2, ... filled in order.
std::string ctlText(CtlText text, int language, std::initializer_list<std::string> values = {});

// The labelled lines under an outcome ("  model:    QX530RM-V3") and the
// head of discover's table.
enum class CtlField { Port, Id, Model, Version, Serial, Clock, Kind, Card, Request, Reply, Device, Line };

// "\n  model:    " + value: the label padded to one column in every language.
std::string ctlFieldLine(CtlField field, const std::string& value, int language);

// The label alone ("model"), for a table's head.
std::string ctlFieldName(CtlField field, int language);

// How many terminal columns the UTF-8 text takes: a character of the
// East Asian scripts two, any other one.
std::size_t displayWidth(const std::string& text);
