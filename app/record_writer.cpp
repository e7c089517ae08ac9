/*
 * start fills a copy of the shared identity from the reply and writes it on another thread; finish
 * pumps the window every 2 ms until that write ends.
 */
#include "app/record_writer.h"

#include <chrono>

#include "link/commands.h"

RecordWriter::RecordWriter(const store::ControllerSource& who, std::string folder, store::AppendSeam seam)
    : journal_(std::move(folder)) {
    // Only the ControllerSource part is set here; start fills in the rest for each record.
    static_cast<store::ControllerSource&>(who_) = who;
    journal_.setSeam(std::move(seam));
}

RecordWriter::~RecordWriter() {
    if (pending_.valid()) pending_.wait();
}

void RecordWriter::start(const std::string& frame) {
    store::ControllerRecord record = who_;
    record.time = store::isoLocalTime(std::time(nullptr));
    record.fields = reply::recordFields(frame);
    record.text = reply::recordText(frame);
    pending_ = std::async(std::launch::async, [this, record = std::move(record)] { return journal_.keep(record); });
}

bool RecordWriter::finish(const std::function<void()>& pump) {
    // With no write started, or once get has taken its result, the last failure decides.
    if (!pending_.valid()) return !failure_.failed();
    while (pending_.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) pump();
    const store::RecordJournal::Kept kept = pending_.get();
    failure_ = kept.failure;
    if (failure_.failed()) return false;
    ++kept_;
    file_ = kept.file;
    return true;
}
