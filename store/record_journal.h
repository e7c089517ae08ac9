#pragma once
// The journal of the records the controllers handed over: one JSON object a
// line, one file a month ("records-2026-12.jsonl") in the records folder.
// A record is appended and on the disk before the program acknowledges it
// to the controller; a crash between the two makes the controller hand it
// over again, so a record may stand twice: the second is marked as repeat.
// The program never rewrites or deletes a journal file. No Qt here.
#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "store/journal_file.h"
#include "store/json_lines.h"

namespace store {

// Where a line's controller was and which it was, as the journal and the
// run log both give it.
struct ControllerSource {
    std::string place;          // "COM3", "/dev/ttyUSB0", "rfc2217://192.0.2.7:7000"
    std::string line;           // "19200,e,8,1"
    std::string controllerId;
    std::string serial, model, version;   // empty where the controller was not identified
};
// Its JSON members, each with a comma before it; and read back.
std::string sourceMembers(const ControllerSource& source);
void readSource(const nlohmann::json& object, ControllerSource& source);

struct ControllerRecord : ControllerSource {
    std::string time;           // the PC's local time: "2026-12-13T16:30:28+01:00"
    std::array<std::string, 4> fields;    // exactly as received
    std::string text;           // "f1-f2-f3-f4", as the window shows it
    bool repeat = false;        // the same fields as the controller's record before it
};

// The folder of the journal: dataDirectory()/records.
std::string recordsFolder();
// The month's file of a record's time, in folder.
std::string recordsFileOf(const std::string& folder, const std::string& isoTime);

// One JSON object without a line break. A field that is not valid UTF-8 is
// also given as hex ("field2_hex"), which reading takes over the text.
std::string recordLine(const ControllerRecord& record);
// A record of a journal line's object; false when it is none.
bool recordOfJson(const nlohmann::json& object, ControllerRecord& record);
// Whether the record has the fields of the last record of the same
// controller (by serial number, else by place and ID) in these lines.
bool repeatsLast(const ControllerRecord& record, std::string_view lines);

// Appends the records of one run, in one program, to the journal.
class RecordJournal {
public:
    explicit RecordJournal(std::string folder = recordsFolder());

    struct Kept {
        JournalFailure failure;   // none: the record is on the disk
        std::string file;
        bool repeat = false;
    };
    // Stamps the record with the time (when it has none), marks a repeat,
    // appends it and flushes it to the disk.
    Kept keep(ControllerRecord record, std::time_t when = std::time(nullptr));

    int keptCount() const { return kept_; }
    const std::string& lastFile() const { return lastFile_; }
    const std::string& folder() const { return folder_; }
    void setSeam(AppendSeam seam) { seam_ = std::move(seam); }

private:
    std::string folder_;
    AppendSeam seam_;
    int kept_ = 0;
    std::string lastFile_;
};

// Every record of the journal files of folder, oldest file first, with the
// lines skipped and the files that could not be read.
struct JournalReading {
    std::vector<ControllerRecord> records;
    std::vector<SkippedLine> skipped;
    std::vector<JournalFailure> failures;
};
JournalReading readRecords(const std::string& folder);
// The records of the text of one file.
void readRecordLines(std::string_view text, const std::string& file, JournalReading& into);

// The journal files of a kind ("records", "runs") in folder, oldest first.
std::vector<std::string> monthFiles(const std::string& folder, const std::string& kind);

}  // namespace store
