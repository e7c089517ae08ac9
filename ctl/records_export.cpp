/*
 * Turns stored records and auto-test runs into export text and filters them by date, serial and
 * place. The file name decides the form. A name ending in .csv, in any case, gets a byte order
 * mark, a header and CRLF rows. Any other name gets one line per item from the store's line
 * writers, each ending in a line feed. Each CSV cell passes through utf8Text and then csvField
 * before the cells are joined by commas.
 */
#include "ctl/records_export.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "store/json_text.h"

namespace {

// RFC 4180: a field with a comma, a quote or a line break in quotes, its
// quotes doubled.
std::string csvField(const std::string& text) {
    // Fields without a comma, quote, CR or LF are copied unquoted; the text a"b becomes "a""b"
    // with its quotes doubled and the whole field quoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// The byte order mark that makes a spreadsheet read UTF-8, and the header.
const char* const Bom = "\xEF\xBB\xBF";

// One row of cells, each as UTF-8 text in its quotes where it needs them.
template <std::size_t N>
void addRow(std::string& out, const std::string (&cells)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) out += ',';
        out += csvField(store::utf8Text(cells[i]));
    }
    out += "\r\n";
}

bool dateWithin(const std::string& isoTime, const RecordFilter& filter) {
    // Comparing the first ten characters as strings works because YYYY-MM-DD sorts like the dates
    // it names. Both bounds are inclusive, and an empty bound is open.
    const std::string date = isoTime.substr(0, 10);
    return (filter.fromDate.empty() || date >= filter.fromDate) && (filter.toDate.empty() || date <= filter.toDate);
}

std::string csv(const std::vector<store::ControllerRecord>& records) {
    std::string out = Bom;
    out += "time,place,line,id,serial,model,version,field1,field2,field3,field4,text,repeat,fields_hex\r\n";
    for (const store::ControllerRecord& r : records) {
        // When any field is not UTF-8, fields_hex holds every field's bytes in hex, joined by
        // dashes, so the exact bytes survive whatever utf8Text shows; it stays empty otherwise.
        const bool exact = std::all_of(r.fields.begin(), r.fields.end(), [](const std::string& f) { return store::isUtf8(f); });
        std::string hex;
        if (!exact)
            for (std::size_t i = 0; i < r.fields.size(); ++i) {
                if (i > 0) hex += '-';
                hex += store::hexOf(r.fields[i]);
            }
        // fields[0] to fields[3] are indexed directly, so every record exported here must carry at
        // least four fields.
        const std::string cells[] = {r.time,      r.place,     r.line,      r.controllerId, r.serial,
                                     r.model,     r.version,   r.fields[0], r.fields[1],    r.fields[2],
                                     r.fields[3], r.text,      r.repeat ? "true" : "", hex};
        addRow(out, cells);
    }
    return out;
}

bool endsWithCsv(const std::string& name) {
    // Names shorter than four characters cannot end in .csv; lowercasing the tail lets REPORT.CSV
    // match as well.
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".csv";
}

}  // namespace

// All three conditions must hold, and an empty serial or place filter accepts any value.
bool recordMatches(const store::ControllerRecord& record, const RecordFilter& filter) {
    return dateWithin(record.time, filter) && (filter.serial.empty() || record.serial == filter.serial) &&
           (filter.place.empty() || record.place == filter.place);
}

bool runMatches(const store::AutoTestRun& run, const RecordFilter& filter) {
    return dateWithin(run.start, filter) && (filter.serial.empty() || run.serial == filter.serial) &&
           (filter.place.empty() || run.place == filter.place);
}

std::string runsExport(const std::vector<store::AutoTestRun>& runs, const std::string& fileName) {
    std::string out;
    if (!endsWithCsv(fileName)) {
        for (const store::AutoTestRun& run : runs) out += store::runLine(run) + "\n";
        return out;
    }
    out = Bom;
    out += "start,end,place,line,id,serial,model,version,clock_set,card_set,card,seen_on,seen_off,records,ended\r\n";
    for (const store::AutoTestRun& r : runs) {
        const std::string cells[] = {r.start,   r.end,     r.place, r.line, r.controllerId, r.serial, r.model, r.version,
                                     r.clockSet ? "true" : "false", r.cardSet ? "true" : "false", r.cardId,
                                     store::seenText(r.inputs.on), store::seenText(r.inputs.off), std::to_string(r.recordsKept),
                                     store::runEndName(r.ended)};
        addRow(out, cells);
    }
    return out;
}

std::string recordsExport(const std::vector<store::ControllerRecord>& records, const std::string& fileName) {
    if (endsWithCsv(fileName)) return csv(records);
    std::string out;
    for (const store::ControllerRecord& record : records) out += store::recordLine(record) + "\n";
    return out;
}
