#pragma once
// The words of why a journal file (the records the controllers handed over,
// the log of the auto tests) could not be used, in the three languages of the
// failure table (0 English, 1 simplified, 2 traditional Chinese; any other
// number reads as English), each with a stable lower-case name for JSON.
// Plain C++: qx530ctl and the window read it.
#include <string>

#include "store/journal_file.h"
#include "store/json_lines.h"

// "journal-full", ...; stable, scripts read it.
const char* journalErrorName(store::JournalError error);

// The file first, then what happened, the system's words where it gave some,
// and what to do: "/home/u/.local/share/.../records-2026-12.jsonl: the
// record could not be written (No space left on device). The record stays
// on the controller: free some space and run again."
std::string journalFailureText(const store::JournalFailure& failure, int language);
// The same for the log of the auto tests, which holds no records.
std::string runLogFailureText(const store::JournalFailure& failure, int language);

// "records-2026-12.jsonl line 7: cut short by a crash; skipped"
std::string skippedLineText(const store::SkippedLine& line, int language);

// What a run of the continuous tests kept: "3 records kept in this run, in
// /home/u/.local/share/.../records-2026-12.jsonl"; "No record kept in this
// run" before the first.
std::string recordsKeptText(int count, const std::string& file, int language);
