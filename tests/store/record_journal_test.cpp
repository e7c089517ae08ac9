// The record journal: what a line holds and how it reads back, a repeat
// marked, a torn last line skipped and closed, appends that fail leaving the
// file as it was, and appends from several writers at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "store/record_journal.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using storetest::TempFolder;
using namespace store;

namespace {

// Builds a record with a fixed time, line and ID. Only field 2, place and serial vary, and text
// joins the four fields with dashes, so two calls with the same arguments give equal records.
ControllerRecord record(const std::string& f2, const std::string& place = "COM3", const std::string& serial = "") {
    ControllerRecord r;
    r.time = "2026-12-13T16:30:28+01:00";
    r.place = place;
    r.line = "19200,e,8,1";
    r.controllerId = "01";
    r.serial = serial;
    r.fields = {"1", f2, "0007", "00042"};
    r.text = "1-" + f2 + "-0007-00042";
    return r;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// Each field2 must give a JSON line that parses. field2_hex appears only when the bytes are not
// valid UTF-8: quotes, control characters and a NUL stay escaped text, while Latin-1 bytes,
// overlong and surrogate forms and cut sequences also get the hex companion.
TEST(RecordJournal, EveryFieldReadsBackExactlyFromValidJson) {
    struct Case {
        const char* name;
        std::string field2;
        bool hex;   // a companion field2_hex is written
    };
    const Case cases[] = {
        {"digits", "20261213163028", false},
        {"quote, backslash and control", "a\"b\\c\x01\td\x7f", false},
        {"UTF-8 text", "\xe9\x97\xa8 door", false},
        {"Latin-1 byte", "20261213\xe9""63028", true},
        {"lone continuation", "\x80\x80", true},
        {"overlong slash", "\xc0\xaf", true},
        {"surrogate", "\xed\xa0\x80", true},
        {"cut sequence at the end", "abc\xe9\x97", true},
        {"NUL", std::string("a\0b", 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerRecord r = record(c.field2, "COM3", "00012345");
        r.model = "QX530RM3";
        r.version = "03.20-01";
        const std::string line = recordLine(r);
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(object.is_object()) << line;
        EXPECT_EQ(object.contains("field2_hex"), c.hex) << line;
        EXPECT_FALSE(object.contains("field1_hex"));
        ControllerRecord back;
        // Field 2 must come back byte for byte, including the cases that needed a hex companion.
        ASSERT_TRUE(recordOfJson(object, back));
        EXPECT_EQ(back.fields, r.fields);
        EXPECT_EQ(back.time, r.time);
        EXPECT_EQ(back.place, "COM3");
        EXPECT_EQ(back.line, "19200,e,8,1");
        EXPECT_EQ(back.serial, "00012345");
        EXPECT_EQ(back.model, "QX530RM3");
        EXPECT_FALSE(back.repeat);
    }
}

// A record is a repeat when its fields match the last record kept from the same controller. A
// record with a serial is matched by serial wherever it was read, one without by its place.
// Another place's record in between does not break the match, as the fourth step shows.
TEST(RecordJournal, KeepsOneFileAMonthAndMarksARecordRepeatingTheControllersLast) {
    TempFolder folder;
    RecordJournal journal(folder / "records");
    struct Step {
        const char* name;
        ControllerRecord record;
        bool repeat;
    };
    const Step steps[] = {
        {"first", record("20261213163028"), false},
        {"handed over again", record("20261213163028"), true},
        {"another controller between", record("20261213163028", "COM5"), false},
        {"same as COM3's last, across COM5's", record("20261213163028"), true},
        {"next record", record("20261213163029"), false},
        {"identified: compared by serial number, not place",
         record("20261213163029", "/dev/ttyUSB0", "00012345"), false},
        {"same serial at another place", record("20261213163029", "COM7", "00012345"), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const RecordJournal::Kept kept = journal.keep(step.record);
        ASSERT_FALSE(kept.failure.failed()) << kept.failure.systemText;
        EXPECT_EQ(kept.repeat, step.repeat);
        // Every step falls in one month, so all go to one file named from the year and month of
        // the record's time.
        EXPECT_EQ(kept.file, folder / "records/records-2026-12.jsonl");
    }
    // With the +08:00 offset this instant is still in the previous month in UTC; the file chosen
    // shows the month is taken from the time as written.
    ControllerRecord january = record("20270101000000");
    january.time = "2027-01-01T00:00:01+08:00";
    EXPECT_EQ(journal.keep(january).file, folder / "records/records-2027-01.jsonl");
    // The seven steps plus this one: a repeat is still kept, only marked.
    EXPECT_EQ(journal.keptCount(), 8);

    const JournalReading read = readRecords(folder / "records");
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_TRUE(read.failures.empty());
    ASSERT_EQ(read.records.size(), 8u);
    EXPECT_TRUE(read.records[1].repeat);
    EXPECT_EQ(read.records[7].time, january.time) << "the January file is read last";
}

TEST(RecordJournal, ATornLastLineIsSkippedAndNeverRunsIntoTheNextAppend) {
    TempFolder folder;
    const std::string file = folder / "records-2026-12.jsonl";
    // One whole line, then the start of another with no newline, as an append cut off in the
    // middle would leave.
    const std::string whole = recordLine(record("20261213163028")) + "\n";
    put(file, whole + "{\"time\":\"2026-12-13T16:31");

    JournalReading before;
    readRecordLines(contents(file), file, before);
    ASSERT_EQ(before.records.size(), 1u);
    ASSERT_EQ(before.skipped.size(), 1u);
    EXPECT_EQ(before.skipped[0].lineNo, 2);
    EXPECT_TRUE(before.skipped[0].torn);

    RecordJournal journal(folder.path());
    // The append must first end the fragment with a newline; otherwise the new line would be glued
    // onto it and fail to parse.
    ASSERT_FALSE(journal.keep(record("20261213163100")).failure.failed());
    JournalReading after;
    readRecordLines(contents(file), file, after);
    ASSERT_EQ(after.records.size(), 2u);
    EXPECT_EQ(after.records[1].fields[1], "20261213163100");
    ASSERT_EQ(after.skipped.size(), 1u);
    EXPECT_EQ(after.skipped[0].lineNo, 2);
    EXPECT_FALSE(after.skipped[0].torn) << "closed by the append, it is a whole line that is no record";
    EXPECT_EQ(contents(file).substr(0, whole.size()), whole) << "what was there stays as it was";
}

TEST(RecordJournal, AFailedAppendLeavesTheFileAsItWasAndSaysWhy) {
    struct Case {
        const char* name;
        AppendStep failAt;
        JournalError error;
    };
    const Case cases[] = {
        {"open", AppendStep::Open, JournalError::OpenFailed},
        {"lock", AppendStep::Lock, JournalError::LockFailed},
        {"disk full", AppendStep::Write, JournalError::WriteFailed},
        {"flush", AppendStep::Flush, JournalError::FlushFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        RecordJournal journal(folder.path());
        ASSERT_FALSE(journal.keep(record("20261213163028")).failure.failed());
        const std::string file = journal.lastFile();
        const std::string before = contents(file);
        // The seam is asked at each step of an append: a non-empty text makes that step fail with
        // the text as the system's words, and an empty text lets the step go on.
        journal.setSeam([&](AppendStep step) { return step == c.failAt ? std::string("No space left on device") : ""; });
        const RecordJournal::Kept kept = journal.keep(record("20261213163029"));
        EXPECT_EQ(kept.failure.error, c.error);
        EXPECT_EQ(kept.failure.path, file);
        EXPECT_EQ(kept.failure.systemText, "No space left on device");
        // The failed append is not counted, so only the first record is.
        EXPECT_EQ(journal.keptCount(), 1);
        // A flush that fails comes after the write: the line may be there,
        // but it was not reported kept.
        if (c.failAt != AppendStep::Flush) {
            EXPECT_EQ(contents(file), before);
        }
    }
}

#ifndef _WIN32
TEST(RecordJournal, RefusesWhatIsNoRegularFileAndAFolderThatCannotBeMade) {
    TempFolder folder;
    const std::string file = folder / "records-2026-12.jsonl";
    // The tests run as root: modes would not stop a write, /dev/full does.
    ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
    RecordJournal journal(folder.path());
    // A link to a device is refused before any write instead of being followed.
    EXPECT_EQ(journal.keep(record("20261213163028")).failure.error, JournalError::NotRegularFile);
    ::unlink(file.c_str());
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);   // would block an open for writing
    // The fifo is refused both when appending and when reading.
    EXPECT_EQ(journal.keep(record("20261213163028")).failure.error, JournalError::NotRegularFile);
    EXPECT_EQ(readJournalFile(file).failure.error, JournalError::NotRegularFile);

    // A plain file stands where the journal folder's parent should be, so the folder cannot be
    // made; the failure names the wanted folder and carries the system's text.
    put(folder / "blocked", "a file where the folder would be");
    RecordJournal nowhere(folder / "blocked/records");
    const RecordJournal::Kept kept = nowhere.keep(record("20261213163028"));
    EXPECT_EQ(kept.failure.error, JournalError::FolderNotMade);
    EXPECT_EQ(kept.failure.path, folder / "blocked/records");
    EXPECT_FALSE(kept.failure.systemText.empty());
}

TEST(RecordJournal, LocalTimeCarriesItsOffset) {
    // TZ is copied, since a later setenv may change what the pointer from getenv points at.
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    // POSIX TZ offsets count west of UTC, so CST-8 prints +08:00 and NST+3:30 prints -03:30; in
    // the last zone instant 0 also falls on the day before, so the date is local too.
    const std::pair<const char*, const char*> cases[] = {
        {"CST-8", "1970-01-01T08:00:00+08:00"},
        {"UTC0", "1970-01-01T00:00:00+00:00"},
        {"NST+3:30", "1969-12-31T20:30:00-03:30"},
    };
    for (const auto& [zone, expected] : cases) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        EXPECT_EQ(isoLocalTime(0), expected) << zone;
    }
    // Puts back the earlier TZ, or removes it if there was none, and calls tzset so later tests
    // see the original zone.
    if (previous) ::setenv("TZ", saved.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}
#endif

TEST(RecordJournal, WritersAtOnceNeverTearOrMixALine) {
    TempFolder folder;
    constexpr int Writers = 4, Each = 100;
    std::vector<std::thread> writers;
    writers.reserve(Writers);
    for (int w = 0; w < Writers; ++w) {
        writers.emplace_back([&, w] {
            // Each writer its own journal, as each program has its own.
            RecordJournal journal(folder.path());
            for (int i = 0; i < Each; ++i) {
                // Each writer has its own place, COM1 to COM4, and numbers field 3 from 1000, so
                // its records can be picked out and checked in order.
                ControllerRecord r = record(std::string(14, char('a' + w)), "COM" + std::to_string(w + 1));
                r.fields[2] = std::to_string(1000 + i);
                r.text = std::string(4000, 'x');   // long lines: one write each, never split by another
                EXPECT_FALSE(journal.keep(r).failure.failed());
            }
        });
    }
    for (auto& writer : writers) writer.join();
    const JournalReading read = readRecords(folder.path());
    EXPECT_TRUE(read.skipped.empty());
    // All 400 lines must read back and none may be skipped.
    ASSERT_EQ(read.records.size(), std::size_t(Writers * Each));
    for (int w = 0; w < Writers; ++w) {
        int next = 1000;
        for (const ControllerRecord& r : read.records)
            if (r.place == "COM" + std::to_string(w + 1)) {
                // Within one writer, field 3 must run 1000, 1001 and on with no gap; next ending
                // at 1100 shows that all 100 were found and kept their order.
                EXPECT_EQ(r.fields[2], std::to_string(next++));
            }
        EXPECT_EQ(next, 1000 + Each) << "writer " << w;
    }
}
