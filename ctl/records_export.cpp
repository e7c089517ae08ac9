#include "ctl/records_export.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "store/json_text.h"

namespace {

// RFC 4180: a field with a comma, a quote or a line break in quotes, its
// quotes doubled.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string csv(const std::vector<store::ControllerRecord>& records) {
    std::string out = "\xEF\xBB\xBF";   // the byte order mark that makes a spreadsheet read UTF-8
    out += "time,place,line,id,serial,model,version,field1,field2,field3,field4,text,repeat,fields_hex\r\n";
    for (const store::ControllerRecord& r : records) {
        const bool exact = std::all_of(r.fields.begin(), r.fields.end(), [](const std::string& f) { return store::isUtf8(f); });
        std::string hex;
        if (!exact)
            for (std::size_t i = 0; i < r.fields.size(); ++i) {
                if (i > 0) hex += '-';
                hex += store::hexOf(r.fields[i]);
            }
        const std::string cells[] = {r.time,      r.place,     r.line,      r.controllerId, r.serial,
                                     r.model,     r.version,   r.fields[0], r.fields[1],    r.fields[2],
                                     r.fields[3], r.text,      r.repeat ? "true" : "", hex};
        for (std::size_t i = 0; i < std::size(cells); ++i) {
            if (i > 0) out += ',';
            out += csvField(store::utf8Text(cells[i]));
        }
        out += "\r\n";
    }
    return out;
}

bool endsWithCsv(const std::string& name) {
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".csv";
}

}  // namespace

bool recordMatches(const store::ControllerRecord& record, const RecordFilter& filter) {
    const std::string date = record.time.substr(0, 10);
    if (!filter.fromDate.empty() && date < filter.fromDate) return false;
    if (!filter.toDate.empty() && date > filter.toDate) return false;
    if (!filter.serial.empty() && record.serial != filter.serial) return false;
    return filter.place.empty() || record.place == filter.place;
}

std::string recordsExport(const std::vector<store::ControllerRecord>& records, const std::string& fileName) {
    if (endsWithCsv(fileName)) return csv(records);
    std::string out;
    for (const store::ControllerRecord& record : records) out += store::recordLine(record) + "\n";
    return out;
}
