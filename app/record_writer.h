#pragma once
// The continuous tests' hand on the record journal: each record a poll reply
// carries is appended and flushed on a thread of its own while the window
// waits out the pause before IB, so that a slow disk never freezes the
// window; IB waits for it with the window's messages processed.
#include <functional>
#include <future>
#include <string>

#include "store/record_journal.h"

class RecordWriter {
public:
    // who: the place, line setting, ID and identity every record carries.
    RecordWriter(const store::ControllerSource& who, std::string folder, store::AppendSeam seam);
    ~RecordWriter();   // waits for a write under way
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // Starts keeping the record of this long poll reply.
    void start(const std::string& frame);
    // Waits until the record is kept or could not be, calling pump between
    // looks; true when it is on the disk.
    bool finish(const std::function<void()>& pump);

    int keptCount() const { return kept_; }
    const std::string& file() const { return file_; }
    const store::JournalFailure& failure() const { return failure_; }

private:
    store::RecordJournal journal_;   // used by one write at a time, on its thread
    store::ControllerRecord who_;
    std::future<store::RecordJournal::Kept> pending_;
    int kept_ = 0;
    std::string file_;
    store::JournalFailure failure_;
};
