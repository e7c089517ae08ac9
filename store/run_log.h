#pragma once
// The log of the auto tests: one JSON object a line for each run, one file a
// month ("runs-2026-12.jsonl") in the runs folder beside the records. It
// says which unit was tested, when, what each step did and what the inputs
// showed, and how the run ended; it holds no verdict: the technician judges
// by what the run showed. No Qt here.
#include <array>
#include <string>
#include <vector>

#include "store/journal_file.h"
#include "store/json_lines.h"
#include "store/record_journal.h"

namespace store {

// How an auto test ended.
enum class RunEnd { Stopped, NoAnswer, PortNotOpened, TimeUp, NotKept };
// "stopped", "no-answer", "port-not-opened", "time-up", "record-not-kept".
const char* runEndName(RunEnd end);

// Which inputs a run saw on and which off, in any of its polls.
struct InputsSeen {
    std::array<bool, 4> on{}, off{};
    // The four input characters of a poll reply: "1" on, anything else off.
    void saw(const std::string& states);
};

// "1010": a 1 for each input seen.
std::string seenText(const std::array<bool, 4>& seen);

struct AutoTestRun : ControllerSource {
    std::string start, end;          // the PC's local time, ISO 8601 with the offset
    bool clockSet = false;           // the clock step succeeded
    bool cardSet = false;            // the card step succeeded
    std::string cardId;
    InputsSeen inputs;
    int recordsKept = 0;
    RunEnd ended = RunEnd::Stopped;
};

// The folder of the log: dataDirectory()/runs.
std::string runsFolder();

// One JSON object without a line break; "seen_on": "1010" has a 1 for each
// input seen on.
std::string runLine(const AutoTestRun& run);
bool runOfJson(const nlohmann::json& object, AutoTestRun& run);

// Appends the run, flushed, to its month's file (by its start) in folder.
JournalFailure appendRun(const AutoTestRun& run, const std::string& folder = runsFolder());

struct RunsReading {
    std::vector<AutoTestRun> runs;
    std::vector<SkippedLine> skipped;
    std::vector<JournalFailure> failures;
};
RunsReading readRuns(const std::string& folder = runsFolder());

}  // namespace store
