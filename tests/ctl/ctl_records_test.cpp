// qx530ctl records, run as a script runs it against simulated controllers
// that hold records until IB acknowledges them: each record in the journal
// before its IB, a journal that cannot be written stopping the run before
// any IB, the export, and the run killed at every point of a record's cycle
// and at random moments, after which nothing acknowledged is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "ctl_process.h"
#include "link/commands.h"
#include "sim/sim_controller.h"
#include "store/record_journal.h"
#include "store/run_log.h"

using namespace ctltest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// True when part occurs anywhere in text; an empty part always matches.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string rather than an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "n-20240101000000-0000-00000" as the simulator makes them for --records.
std::vector<std::string> heldRecords(int count, int first = 0) {
    // Record n has n mod 10 as its first field, then n padded with zeros to six, four and five
    // digits in the fields after it; records differ for every n in the range.
    std::vector<std::string> records;
    for (int n = first; n < first + count; ++n) {
        char record[40];
        std::snprintf(record, sizeof record, "%d-20240101%06d-%04d-%05d", n % 10, n, n, n);
        records.emplace_back(record);
    }
    return records;
}

// Joins the four fields with no separator; acknowledgedAreKept compares the controller's
// acknowledged entries against this joined form.
std::string fieldsOf(const store::ControllerRecord& record) {
    return record.fields[0] + record.fields[1] + record.fields[2] + record.fields[3];
}

// Counts exact matches, for example how many acknowledgement payloads the simulator received.
int count(const std::vector<std::string>& payloads, const std::string& payload) {
    return static_cast<int>(std::count(payloads.begin(), payloads.end(), payload));
}

class CtlRecords : public ::testing::Test {
protected:
    // mkdtemp gives each test a fresh, unique home, so journals and run logs from earlier tests
    // cannot leak in.
    void SetUp() override {
        char pattern[] = "/tmp/qx530ctl-records-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        // The ports folder under the configuration folder is created before any simulator is added
        // with this configuration folder.
        fs::create_directories(configDir() / "ports");
    }
    void TearDown() override {
        // The simulators are destroyed before their home is removed.
        sims_.clear();
        fs::remove_all(home_);
    }

    fs::path configDir() const { return home_ / "VELDO" / "QX530RM2Config"; }
    fs::path journalFolder() const { return home_ / "VELDO" / "QX530RM2Config" / "records"; }
    std::string journalFile() const {
        const auto files = store::monthFiles(journalFolder().string(), "records");
        // Uses the last journal file found, or a file name inside the journal folder when none
        // exists yet.
        return files.empty() ? (journalFolder() / "records-now.jsonl").string() : files.back();
    }
    store::JournalReading journal() const { return store::readRecords(journalFolder().string()); }

    sim::SimController& addController(int com = 3, const std::string& serial = "00012345") {
        sim::Options options;
        options.configDir = configDir().string();
        options.comNumber = com;
        options.serial = serial;
        sims_.push_back(std::make_unique<sim::SimController>(options));
        // A simulator that fails to start marks the test failed but still returns it, so the test
        // goes on and reports the later failures too.
        EXPECT_TRUE(sims_.back()->start());
        return *sims_.back();
    }

    std::vector<std::string> command(const std::vector<std::string>& args) const { return argvOf(QX_CTL_PATH, args); }
    // The configuration and the data folder both in the test's own home.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        return homeEnvironment(home_.string(), extra);
    }
    // Every run gets the test's home as configuration and data folders, with the extra entries
    // applied after them.
    Finished ctl(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
        return run(command(args), environment(env));
    }

    // Every record the controller saw acknowledged stands in the journal.
    ::testing::AssertionResult acknowledgedAreKept(const sim::SimController& controller) const {
        // Reads the journal once and checks every acknowledged record against it, naming the first
        // one missing.
        const store::JournalReading read = journal();
        std::vector<std::string> kept;
        for (const auto& record : read.records) kept.push_back(fieldsOf(record));
        for (const std::string& acknowledged : controller.acknowledgedRecords())
            if (std::find(kept.begin(), kept.end(), acknowledged) == kept.end())
                return ::testing::AssertionFailure() << "acknowledged but not in the journal: " << acknowledged;
        return ::testing::AssertionSuccess();
    }

    fs::path home_;
    std::vector<std::unique_ptr<sim::SimController>> sims_;
};

}  // namespace

TEST_F(CtlRecords, DrainsTheControllerKeepingEachRecordThenStopsWhenItHoldsNone) {
    sim::SimController& controller = addController();
    controller.queuePollRecords(heldRecords(5));
    // With --max 2, two of the five records are kept and acknowledged, leaving three on the
    // controller.
    const Finished first = ctl({"--port", "3", "--max", "2", "records"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(contains(first.out, "2 records kept in " + journalFile())) << first.out;
    EXPECT_EQ(controller.heldRecords(), 3u);

    // The second run has no limit, so it drains the remaining three; the JSON output reports that
    // count.
    const Finished rest = ctl({"--port", "3", "--json", "records"});
    EXPECT_EQ(rest.status, 0) << rest.err;
    EXPECT_TRUE(contains(rest.out, "\"event\":\"record\"")) << rest.out;
    EXPECT_TRUE(contains(rest.out, "\"count\":3")) << rest.out;
    EXPECT_EQ(controller.heldRecords(), 0u);

    const store::JournalReading read = journal();
    EXPECT_TRUE(read.skipped.empty());
    // Five records in all, in the order the controller held them, each with its port, line
    // settings, id and serial number.
    ASSERT_EQ(read.records.size(), 5u);
    for (std::size_t i = 0; i < read.records.size(); ++i) {
        EXPECT_EQ(read.records[i].text, heldRecords(5)[i]);
        EXPECT_EQ(read.records[i].place, "COM3");
        EXPECT_EQ(read.records[i].line, "19200,e,8,1");
        EXPECT_EQ(read.records[i].controllerId, "01");
        EXPECT_EQ(read.records[i].serial, "00012345") << "identified before the records";
    }
    EXPECT_TRUE(acknowledgedAreKept(controller));

    // Nothing left: a run that keeps nothing and still succeeds.
    const Finished empty = ctl({"--port", "3", "records"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_TRUE(contains(empty.out, "0 records kept")) << empty.out;
}

// Each case spoils the journal in one way, and each verb must then end with status 3, send no
// acknowledgement and leave both records on the controller.
TEST_F(CtlRecords, AJournalThatCannotBeWrittenStopsBeforeAnyAcknowledgement) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& journalFolder)> spoil;
        const char* error;
    };
    const Case cases[] = {
        // The tests run as root: file modes would not stop the write, /dev/full does.
        {"file linked to /dev/full",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             // The symlink takes the name of the journal file for the current time, so the first
             // write goes to /dev/full and fails.
             const std::string file = store::recordsFileOf(folder.string(), store::isoLocalTime(std::time(nullptr)));
             fs::create_symlink("/dev/full", file);
         },
         "is not a regular file"},
        {"folder that cannot be made",
         [](const fs::path& folder) {
             fs::create_directories(folder.parent_path());
             // A plain file where the journal folder should be makes creating the folder fail.
             std::ofstream(folder) << "a file where the folder would be";
         },
         "the folder could not be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh configuration and a new simulator, so the previous case's
        // spoiled folder and log do not carry over.
        sims_.clear();
        fs::remove_all(configDir());
        fs::create_directories(configDir() / "ports");
        sim::SimController& controller = addController();
        controller.queuePollRecords(heldRecords(2));
        c.spoil(journalFolder());
        for (const char* verb : {"records", "watch"}) {
            SCOPED_TRACE(verb);
            // The log is cleared before each verb, so the acknowledgement count covers this run
            // only.
            controller.clearLog();
            const Finished done = ctl({"--port", "3", "--id", "01", verb});
            EXPECT_EQ(done.status, 3) << done.out << done.err;
            EXPECT_TRUE(contains(done.err, c.error)) << done.err;
            EXPECT_TRUE(contains(done.err, "the records stay on the controller")) << done.err;
            EXPECT_EQ(count(controller.payloads(), cmd::recordAck("01")), 0);
            EXPECT_EQ(controller.heldRecords(), 2u);
        }
    }
}

// A controller made silent must end the run with status 1; two ports given at once must each be
// drained, with results reported per port.
TEST_F(CtlRecords, ControllerThatStopsAnsweringEndsWithOneAndSeveralPlacesRunAtOnce) {
    sim::SimController& silent = addController(3);
    silent.setBehaviour("PJ", sim::Behaviour{sim::Fault::Silent, 0, -1});
    const Finished stopped = ctl({"--port", "3", "--id", "01", "records"});
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_TRUE(contains(stopped.out, "the controller stopped answering")) << stopped.out;

    silent.clearBehaviours();
    silent.queuePollRecords(heldRecords(3));
    sim::SimController& other = addController(5, "00099999");
    // The second controller's records start at 10, so the two sets do not collide in the journal:
    // 3 + 3 = 6 records.
    other.queuePollRecords(heldRecords(3, 10));
    const Finished both = ctl({"--port", "3,5", "records"});
    EXPECT_EQ(both.status, 0) << both.out << both.err;
    EXPECT_TRUE(contains(both.out, "COM3: 3 records kept")) << both.out;
    EXPECT_TRUE(contains(both.out, "COM5: 3 records kept")) << both.out;
    const store::JournalReading read = journal();
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_EQ(read.records.size(), 6u);
    EXPECT_TRUE(acknowledgedAreKept(silent));
    EXPECT_TRUE(acknowledgedAreKept(other));

    // From a site file: the result is named by the place, while the journal
    // keeps its port, which an export is narrowed to.
    silent.queuePollRecords(heldRecords(2, 20));
    const fs::path site = home_ / "site.toml";
    std::ofstream(site) << "[[place]]\nname = \"Door 1\"\nport = \"COM3\"\nid = \"01\"\n";
    const Finished named = ctl({"--site", site.string(), "records"});
    EXPECT_EQ(named.status, 0) << named.out << named.err;
    EXPECT_TRUE(contains(named.out, "Door 1: 2 records kept")) << named.out;
    const store::JournalReading again = journal();
    ASSERT_EQ(again.records.size(), 8u);
    // The output names the place from the site file, but the journal entry keeps the port name.
    EXPECT_EQ(again.records.back().place, "COM3");
}

TEST_F(CtlRecords, ExportWritesTheJournalAsCsvOrJsonLinesNarrowedWithoutAController) {
    sim::SimController& three = addController(3);
    // A field that is no UTF-8 goes through exactly.
    three.queuePollRecords({"1-20240101\xE9\xFF" "0000-0007-00042", "2-20240101000002-0008-00043"});
    sim::SimController& five = addController(5, "00099999");
    five.queuePollRecords(heldRecords(1, 7));
    // Three records are kept in all: two from COM3 and one from COM5; the controllers are then
    // removed to show export reads only the journal.
    ASSERT_EQ(ctl({"--port", "3,5", "records"}).status, 0);
    sims_.clear();   // no controller is needed from here on

    const std::string today = store::isoLocalTime(std::time(nullptr)).substr(0, 10);
    struct Case {
        const char* name;
        std::vector<std::string> narrow;
        int rows;
    };
    // Expected rows: all 3; COM5 has 1; the serial of the COM3 controller has 2; today's range
    // limited to COM3 has 2; an end long before the runs gives 0.
    const Case cases[] = {
        {"all", {}, 3},
        {"one place", {"--place", "COM5"}, 1},
        {"one serial number", {"--serial", "00012345"}, 2},
        {"from today", {"--from", today}, 3},
        {"up to a day long past", {"--to", "2020-01-01"}, 0},
        {"a range of today", {"--from", today, "--to", today, "--place", "COM3"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* kind : {".csv", ".jsonl"}) {
            const std::string file = (home_ / (std::string("out") + kind)).string();
            std::vector<std::string> args{"records", "--export", file};
            args.insert(args.end(), c.narrow.begin(), c.narrow.end());
            const Finished done = ctl(args);
            EXPECT_EQ(done.status, 0) << done.err;
            const std::string text = readFile(file);
            const bool csv = std::string(kind) == ".csv";
            const auto lines = std::count(text.begin(), text.end(), '\n');
            // Lines are counted by '\n', so CSV's "\r\n" endings still count once each; the CSV
            // also has a header line, hence the extra 1.
            EXPECT_EQ(lines, c.rows + (csv ? 1 : 0)) << text;
            if (csv) {
                EXPECT_EQ(text.rfind("\xEF\xBB\xBFtime,place,line,", 0), 0u);
                if (c.rows > 0) {
                    // The line settings contain commas, so CSV must quote them.
                    EXPECT_TRUE(contains(text, ",\"19200,e,8,1\",")) << "quoted for its commas";
                }
            }
        }
    }
    // The files left are from the last case, today's range on COM3, so they hold the two COM3
    // records.
    const std::string csv = readFile(home_ / "out.csv");
    EXPECT_TRUE(contains(csv, "\r\n"));
    // The field that is not valid UTF-8 is written in CSV as hex between its dashes, keeping every
    // byte.
    EXPECT_TRUE(contains(csv, "-3230323430313031E9FF30303030-")) << csv;
    const std::string jsonl = readFile(home_ / "out.jsonl");
    EXPECT_TRUE(contains(jsonl, "\"field2_hex\":\"3230323430313031E9FF30303030\"")) << jsonl;
    store::JournalReading exported;
    store::readRecordLines(jsonl, "out.jsonl", exported);
    ASSERT_EQ(exported.records.size(), 2u);
    // Reading the JSON lines back restores the original bytes of the second field from its hex
    // form.
    EXPECT_EQ(exported.records[0].fields[1], "20240101\xE9\xFF" "0000");
}

TEST_F(CtlRecords, KilledAtEveryPointOfTheCycleNothingAcknowledgedIsLost) {
    // The kill point and record number are passed through QX530_TEST_KILL_AT as point:record, so
    // each run dies at one step of one record's cycle.
    const char* points[] = {"before-write", "before-flush", "before-ack", "after-ack"};
    for (const char* point : points) {
        for (const int record : {1, 3}) {
            const std::string where = std::string(point) + ":" + std::to_string(record);
            SCOPED_TRACE(where);
            sims_.clear();
            // Only the journal folder is cleared, leaving the configuration, and a new simulator
            // is added with four records.
            fs::remove_all(journalFolder());
            sim::SimController& controller = addController();
            controller.queuePollRecords(heldRecords(4));
            const Finished killed = ctl({"--port", "3", "--id", "01", "records"}, {"QX530_TEST_KILL_AT=" + where});
            EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.out << killed.err;
            EXPECT_TRUE(acknowledgedAreKept(controller));
            const bool written = std::string(point) != "before-write";
            // Example: before-flush:3 leaves the two earlier records plus the one written, 3 in
            // all; before-write:3 leaves 2.
            EXPECT_EQ(journal().records.size(), std::size_t(record - 1 + (written ? 1 : 0)));
            EXPECT_TRUE(journal().skipped.empty());

            // The next run appends cleanly and leaves nothing on the controller.
            const Finished next = ctl({"--port", "3", "--id", "01", "records"});
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(controller.heldRecords(), 0u);
            EXPECT_TRUE(acknowledgedAreKept(controller));
            const store::JournalReading read = journal();
            EXPECT_TRUE(read.skipped.empty());
            // Kept but never acknowledged: handed over again, kept twice, the
            // second marked as repeat.
            const bool twice = written && std::string(point) != "after-ack";
            ASSERT_EQ(read.records.size(), 4u + (twice ? 1u : 0u));
            // Index record is the entry right after the killed record's first copy. Example: for
            // before-ack:1, index 0 holds record 1 and index 1 its repeat; for after-ack:1, index
            // 1 is record 2 and not a repeat.
            EXPECT_EQ(read.records[record].repeat, twice);
        }
    }
}

TEST_F(CtlRecords, KilledAtRandomMomentsNothingAcknowledgedIsLost) {
    sim::SimController& controller = addController();
    controller.queuePollRecords(heldRecords(30));
    // A fixed seed draws the same four delays on every run of the test.
    std::mt19937 random(20261213);   // seeded: the same moments on every run
    std::uniform_int_distribution<int> moment(200, 2500);
    for (int run = 0; run < 4; ++run) {
        const int ms = moment(random);
        SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
        Child records(command({"--port", "3", "--id", "01", "records"}), environment());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        // The kill comes at an arbitrary point in the cycle; wait then drains the streams and
        // reaps the child.
        records.signal(SIGKILL);
        (void)records.wait();
        EXPECT_TRUE(acknowledgedAreKept(controller));
        // A kill in the middle of a write may tear its line, and nothing
        // else: at most one skipped line for each kill so far.
        EXPECT_LE(journal().skipped.size(), std::size_t(run + 1));
    }
    const Finished last = ctl({"--port", "3", "--id", "01", "records"});
    EXPECT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(controller.heldRecords(), 0u);
    EXPECT_TRUE(acknowledgedAreKept(controller));
    // After the last run, all 30 records have been acknowledged, and the check above shows each of
    // them is in the journal.
    EXPECT_EQ(controller.acknowledgedRecords().size(), 30u);
}

// Three auto tests end three ways: time up with status 0, no answer with status 1, and no
// simulator at all, so the port is not opened, with status 3.
TEST_F(CtlRecords, EveryAutoTestLeavesOneLineInTheRunLogAndRunsExportsIt) {
    sim::SimController& controller = addController();
    controller.setInputs("1000");
    controller.queuePollRecords(heldRecords(2));
    const Finished timed = ctl({"--port", "3", "auto-test", "--seconds", "1"});
    EXPECT_EQ(timed.status, 0) << timed.err;
    controller.setBehaviour("PJ", sim::Behaviour{sim::Fault::Silent, 0, -1});
    const Finished silent = ctl({"--port", "3", "--id", "01", "auto-test"});
    EXPECT_EQ(silent.status, 1) << silent.err;
    sims_.clear();
    const Finished closed = ctl({"--port", "3", "--id", "01", "auto-test"});
    EXPECT_EQ(closed.status, 3) << closed.err;

    const store::RunsReading read = store::readRuns((home_ / "VELDO" / "QX530RM2Config" / "runs").string());
    EXPECT_TRUE(read.skipped.empty());
    ASSERT_EQ(read.runs.size(), 3u);
    const store::AutoTestRun& first = read.runs[0];
    EXPECT_EQ(first.place, "COM3");
    EXPECT_EQ(first.serial, "00012345") << "identified before the run";
    EXPECT_EQ(first.model, "QX530RM3");
    EXPECT_TRUE(first.clockSet);
    EXPECT_TRUE(first.cardSet);
    // Inputs "1000" show as only the first input on in the run and the other three off, written as
    // 1000 and 0111 in the CSV.
    EXPECT_EQ(first.inputs.on, (std::array<bool, 4>{true, false, false, false}));
    EXPECT_EQ(first.inputs.off, (std::array<bool, 4>{false, true, true, true}));
    EXPECT_EQ(first.recordsKept, 2);
    EXPECT_EQ(first.ended, store::RunEnd::TimeUp);
    EXPECT_LE(first.start, first.end);
    EXPECT_EQ(read.runs[1].ended, store::RunEnd::NoAnswer);
    EXPECT_EQ(read.runs[2].ended, store::RunEnd::PortNotOpened);
    EXPECT_FALSE(read.runs[2].clockSet);
    EXPECT_EQ(journal().records.size(), 2u);

    const std::string csvFile = (home_ / "runs.csv").string();
    const Finished exported = ctl({"runs", "--export", csvFile, "--place", "COM3"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // All three runs were on COM3, so the place filter keeps all of them.
    EXPECT_TRUE(contains(exported.out, "3 of 3 auto tests written")) << exported.out;
    const std::string csv = readFile(csvFile);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBFstart,end,place,line,id,serial,", 0), 0u) << csv;
    EXPECT_TRUE(contains(csv, ",true,true,")) << csv;
    EXPECT_TRUE(contains(csv, ",1000,0111,2,time-up\r\n")) << csv;
    EXPECT_TRUE(contains(csv, ",port-not-opened\r\n")) << csv;
    const std::string jsonlFile = (home_ / "runs.jsonl").string();
    EXPECT_EQ(ctl({"runs", "--export", jsonlFile, "--serial", "00012345"}).status, 0);
    const std::string jsonl = readFile(jsonlFile);
    // The serial filter leaves two lines, one per matching run, so one of the three runs does not
    // match.
    EXPECT_EQ(std::count(jsonl.begin(), jsonl.end(), '\n'), 2) << jsonl;
    // Without --export the runs command fails with status 2.
    EXPECT_EQ(ctl({"runs"}).status, 2) << "runs only exports";
}
