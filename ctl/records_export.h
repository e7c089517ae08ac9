#pragma once
// The journal's records and the auto tests' log as a file for others: a spreadsheet's CSV (UTF-8
// with a byte order mark, RFC 4180 quoting, CRLF) or JSON Lines as the
// journal writes them, narrowed to dates, a serial number or a place.
#include <string>
#include <vector>

#include "store/record_journal.h"
#include "store/run_log.h"

struct RecordFilter {
    std::string fromDate, toDate;   // YYYY-MM-DD of the PC's local time, either may be empty
    std::string serial;             // empty: any
    std::string place;              // "COM3", a device; empty: any
};

bool recordMatches(const store::ControllerRecord& record, const RecordFilter& filter);

bool runMatches(const store::AutoTestRun& run, const RecordFilter& filter);

// The file's text; the format by the file name's ending (.csv, else JSON Lines).
std::string recordsExport(const std::vector<store::ControllerRecord>& records, const std::string& fileName);
std::string runsExport(const std::vector<store::AutoTestRun>& runs, const std::string& fileName);
