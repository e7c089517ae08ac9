#pragma once
// qx530ctl's hand on the record journal while it talks to a controller: each
// record a poll reply carries is appended and on the disk before the watch
// or the download acknowledges it, with the place, the line setting, the ID
// and what the identification read. A record that cannot be kept ends the
// command without IB.
#include <optional>
#include <string>

#include "ops/sequences.h"
#include "store/record_journal.h"

// Who a command's records and runs come from: the place's name ("COM3", the
// device), its line setting and the controller's ID and identity, where read.
store::ControllerSource sourceOf(std::string place, std::string lineSetting, std::string controllerId,
                                 const ops::Identity* identity = nullptr);

class RecordKeeper {
public:
    explicit RecordKeeper(const store::ControllerSource& who, std::string folder = store::recordsFolder());

    // The watch's hooks keepRecord and recordKept, over this keeper.
    void attach(ops::WatchHooks& hooks);
    // Appends the record of the poll reply, flushed, or keeps the failure.
    void keep(const std::string& frame);
    bool kept() const { return !failure_.failed(); }

    const store::JournalFailure& failure() const { return failure_; }
    const store::ControllerRecord& last() const { return last_; }
    bool lastRepeats() const { return lastRepeats_; }
    int keptCount() const { return journal_.keptCount(); }
    void setSeam(store::AppendSeam seam);
    std::string file() const;

private:
    store::RecordJournal journal_;
    store::ControllerRecord who_;
    store::ControllerRecord last_;
    bool lastRepeats_ = false;
    store::JournalFailure failure_;
};

// The test suites' hand on a run: QX530_TEST_KILL_AT=POINT[:N] makes the
// program kill itself with SIGKILL at that point of the Nth record's cycle
// (default the first): before-write, before-flush, before-ack, after-ack.
// Unset, nothing happens.
class CrashPoint {
public:
    CrashPoint();
    // Counts before-write for each record; kills when the point and the
    // count match.
    void at(const char* point);
    store::AppendSeam seam();

private:
    std::string point_;
    int record_ = 1;
    int seen_ = 0;
};
