/*
 * Writes and reads the monthly record journal. keep stamps a record, makes sure the folder exists,
 * and hands appendLine a line maker. That line maker gets the file's tail, decides with
 * repeatsLast whether the record repeats the controller's last one, and builds the line with
 * recordLine. recordOfJson reads such a line back. Reading lists the month files with monthFiles
 * in name order, then passes each line through readItems or readJsonLines, gathering the records,
 * the skipped lines and the unreadable files.
 */
#include "store/record_journal.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "base/config_directory.h"
#include "store/json_text.h"

namespace store {

namespace {

// Its four names pair with the four entries of ControllerRecord::fields by index.
const char* const FieldNames[4] = {"field1", "field2", "field3", "field4"};

bool sameController(const ControllerRecord& a, const ControllerRecord& b) {
    // Records are matched by serial only when both have one. If either lacks it, place and ID
    // decide.
    if (!a.serial.empty() && !b.serial.empty()) return a.serial == b.serial;
    return a.place == b.place && a.controllerId == b.controllerId;
}

}  // namespace

std::string recordsFolder() { return dataDirectory() + "/records"; }

std::string recordsFileOf(const std::string& folder, const std::string& isoTime) {
    return folder + "/records-" + isoTime.substr(0, 7) + ".jsonl";
}

std::string sourceMembers(const ControllerSource& source) {
    // place, line and id are always written, even when empty. The other three appear only when
    // set, and textMember reads a missing one back as empty.
    std::string members = ",\"place\":" + jsonQuoted(source.place) + ",\"line\":" + jsonQuoted(source.line) +
                          ",\"id\":" + jsonQuoted(source.controllerId);
    if (!source.serial.empty()) members += ",\"serial\":" + jsonQuoted(source.serial);
    if (!source.model.empty()) members += ",\"model\":" + jsonQuoted(source.model);
    if (!source.version.empty()) members += ",\"version\":" + jsonQuoted(source.version);
    return members;
}

void readSource(const nlohmann::json& object, ControllerSource& source) {
    source.place = textMember(object, "place");
    source.line = textMember(object, "line");
    source.controllerId = textMember(object, "id");
    source.serial = textMember(object, "serial");
    source.model = textMember(object, "model");
    source.version = textMember(object, "version");
}

std::string recordLine(const ControllerRecord& r) {
    std::string line = "{\"time\":" + jsonQuoted(r.time) + sourceMembers(r);
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
        line += ",\"" + std::string(FieldNames[i]) + "\":" + jsonQuoted(r.fields[i]);
        if (!isUtf8(r.fields[i])) line += ",\"" + std::string(FieldNames[i]) + "_hex\":\"" + hexOf(r.fields[i]) + "\"";
    }
    line += ",\"text\":" + jsonQuoted(r.text);
    if (r.repeat) line += ",\"repeat\":true";
    return line + "}";
}

bool recordOfJson(const nlohmann::json& object, ControllerRecord& r) {
    const auto time = object.find("time");
    // A line counts as a record only with a string time and a field1 member; any other line is
    // left to the caller as skipped.
    if (time == object.end() || !time->is_string() || !object.contains("field1")) return false;
    // Resets every member, so nothing from the object's earlier contents survives.
    r = {};
    r.time = time->get<std::string>();
    readSource(object, r);
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
        const std::string hex = textMember(object, (std::string(FieldNames[i]) + "_hex").c_str());
        // Hex that is present and decodes wins; hex that does not decode falls back to the text
        // member.
        const auto exact = hex.empty() ? std::nullopt : bytesOfHex(hex);
        r.fields[i] = exact ? *exact : textMember(object, FieldNames[i]);
    }
    r.text = textMember(object, "text");
    const auto repeat = object.find("repeat");
    // Only a boolean true marks a repeat; a missing or non-boolean member reads as false.
    r.repeat = repeat != object.end() && repeat->is_boolean() && repeat->get<bool>();
    return true;
}

bool repeatsLast(const ControllerRecord& record, std::string_view lines) {
    // From the last line back to the first of the same controller.
    while (!lines.empty()) {
        // Drops the break that ends the text, so that rfind finds the break before the last line.
        if (lines.back() == '\n') lines.remove_suffix(1);
        const std::size_t start = lines.rfind('\n');
        const std::string_view line = start == std::string_view::npos ? lines : lines.substr(start + 1);
        // The rest keeps its final break, which the next round strips at the top of the loop.
        lines = start == std::string_view::npos ? std::string_view() : lines.substr(0, start + 1);
        // Parses without exceptions: a broken line, such as a partial first line of the tail, is
        // not an object and is passed over.
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        ControllerRecord earlier;
        if (!object.is_object() || !recordOfJson(object, earlier) || !sameController(record, earlier)) continue;
        // Only the nearest line of the same controller decides, and it takes all four fields being
        // equal.
        return earlier.fields == record.fields;
    }
    return false;
}

RecordJournal::RecordJournal(std::string folder) : folder_(std::move(folder)) {}

RecordJournal::Kept RecordJournal::keep(ControllerRecord record, std::time_t when) {
    // A record that already has a time keeps it, and the month file follows that time.
    if (record.time.empty()) record.time = isoLocalTime(when);
    Kept kept;
    kept.file = recordsFileOf(folder_, record.time);
    kept.failure = makeFolder(folder_);
    if (kept.failure.failed()) return kept;
    kept.failure = appendLine(
        kept.file,
        [&](std::string_view tail) {
            // Runs inside appendLine while it holds the lock, so the tail it sees is the file as
            // it stands before this append.
            record.repeat = repeatsLast(record, tail);
            return recordLine(record);
        },
        seam_);
    if (kept.failure.failed()) return kept;
    // Count and last file change only after the line is on the disk.
    kept.repeat = record.repeat;
    ++kept_;
    lastFile_ = kept.file;
    return kept;
}

void readRecordLines(std::string_view text, const std::string& file, JournalReading& into) {
    readJsonLines(
        text, file,
        [&](const nlohmann::json& object) {
            ControllerRecord record;
            if (!recordOfJson(object, record)) return false;
            into.records.push_back(std::move(record));
            return true;
        },
        into.skipped);
}

std::vector<std::string> monthFiles(const std::string& folder, const std::string& kind) {
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overload means a folder that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator(pathOf(folder), error)) {
        const std::string name = entry.path().filename().string();
        // kind-YYYY-MM.jsonl
        if (name.size() == kind.size() + 14 && name.compare(0, kind.size() + 1, kind + "-") == 0 &&
            name.compare(name.size() - 6, 6, ".jsonl") == 0) {
            files.push_back(folder + '/');
            files.back() += name;
        }
    }
    // Year-month names of fixed width sort by text into time order, which puts the oldest month
    // first.
    std::sort(files.begin(), files.end());
    return files;
}

JournalReading readRecords(const std::string& folder) {
    JournalReading reading;
    readItems(monthFiles(folder, "records"), recordOfJson, reading.records, reading.skipped, reading.failures);
    return reading;
}

}  // namespace store
