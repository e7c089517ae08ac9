// Feeds arbitrary text to the reader of the record journal and the run log:
// torn lines, invalid UTF-8, huge lines. Every line is read as a record or
// named as skipped, only the last one as torn; every record read writes back
// to a line that reads the same; and a record appended after whatever the
// file holds reads back whole as the last record.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "store/journal_steps.h"
#include "store/record_journal.h"
#include "store/run_log.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return lines;
}

bool sameRecord(const store::ControllerRecord& a, const store::ControllerRecord& b) {
    return a.time == b.time && a.place == b.place && a.line == b.line && a.controllerId == b.controllerId &&
           a.serial == b.serial && a.model == b.model && a.version == b.version && a.fields == b.fields &&
           a.text == b.text && a.repeat == b.repeat;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    store::JournalReading read;
    store::readRecordLines(text, "f", read);
    const std::size_t lines = lineCount(text);
    fuzz::check(read.records.size() + read.skipped.size() <= lines, "more records and skips than lines", text);
    for (std::size_t i = 0; i < read.skipped.size(); ++i) {
        const store::SkippedLine& skipped = read.skipped[i];
        fuzz::check(skipped.lineNo >= 1 && std::size_t(skipped.lineNo) <= lines, "skipped line out of range", text);
        fuzz::check(i == 0 || read.skipped[i - 1].lineNo < skipped.lineNo, "skipped lines out of order", text);
        fuzz::check(!skipped.torn || (std::size_t(skipped.lineNo) == lines && text.back() != '\n'),
                    "a torn line that is not the last", text);
    }
    for (const store::ControllerRecord& record : read.records) {
        const std::string line = store::recordLine(record);
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        fuzz::check(object.is_object(), "a record written back is no JSON object", line);
        store::ControllerRecord again;
        fuzz::check(store::recordOfJson(object, again) && sameRecord(record, again), "a record does not read back", line);
    }

    // Whatever the file holds, an append after it reads back whole and last.
    store::ControllerRecord appended;
    appended.time = "2026-12-13T16:30:28+01:00";
    appended.place = "COM3";
    appended.fields = {"1", text.substr(0, 14), "0007", "00042"};
    std::string tailSeen;
    const std::string bytes = store::appendedBytes(text, true, [&](std::string_view tail) {
        tailSeen = tail;
        return store::recordLine(appended);
    });
    fuzz::check(tailSeen.empty() || tailSeen.back() == '\n', "the tail handed on holds a part line", text);
    store::JournalReading after;
    store::readRecordLines(text + bytes, "f", after);
    fuzz::check(!after.records.empty() && sameRecord(after.records.back(), appended), "the appended record is lost",
                text);
    fuzz::check(after.skipped.empty() || !after.skipped.back().torn, "a torn line after an append", text);

    // The run log's reader over the same text.
    std::vector<store::SkippedLine> skipped;
    store::readJsonLines(
        text, "r",
        [&text](const nlohmann::json& object) {
            store::AutoTestRun run;
            if (!store::runOfJson(object, run)) return false;
            const nlohmann::json back = nlohmann::json::parse(store::runLine(run), nullptr, false);
            store::AutoTestRun again;
            fuzz::check(back.is_object() && store::runOfJson(back, again) && again.start == run.start &&
                            again.serial == run.serial && again.inputs.on == run.inputs.on &&
                            again.recordsKept == run.recordsKept && again.ended == run.ended,
                        "a run does not read back", text);
            return true;
        },
        skipped);
    return 0;
}
