/*
 * Connects the watch's record hooks to a journal and provides a test-only kill switch. sourceOf
 * assembles who records come from. RecordKeeper copies that into each record it keeps, stamps the
 * local time and the fields and text read from the poll frame, and remembers the last kept record
 * or the journal's failure. CrashPoint reads its point from the environment once and, through the
 * journal's append seam, can end the process at a chosen step of a chosen record.
 */
#include "ctl/record_keeper.h"

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "link/commands.h"

store::ControllerSource sourceOf(std::string place, std::string lineSetting, std::string controllerId,
                                 const ops::Identity* identity) {
    store::ControllerSource who;
    who.place = std::move(place);
    who.line = std::move(lineSetting);
    who.controllerId = std::move(controllerId);
    if (identity && identity->haveVersion) {
        who.model = identity->model;
        who.version = identity->version;
    }
    if (identity && identity->haveSerial) who.serial = identity->serial;
    return who;
}

RecordKeeper::RecordKeeper(const store::ControllerSource& who, std::string folder) : journal_(std::move(folder)) {
    // Only the ControllerSource part of who_ is assigned; the record's own members stay default
    // until keep fills them for each frame.
    static_cast<store::ControllerSource&>(who_) = who;
}

void RecordKeeper::attach(ops::WatchHooks& hooks) {
    hooks.keepRecord = [this](const std::string& frame) { keep(frame); };
    hooks.recordKept = [this] { return kept(); };
}

void RecordKeeper::keep(const std::string& frame) {
    store::ControllerRecord record = who_;
    record.time = store::isoLocalTime(std::time(nullptr));
    record.fields = reply::recordFields(frame);
    record.text = reply::recordText(frame);
    const store::RecordJournal::Kept kept = journal_.keep(record);
    // failure_ is overwritten on every call, so a later success clears an earlier failure and
    // kept() reflects the latest append only.
    failure_ = kept.failure;
    if (!kept.failure.failed()) {
        last_ = record;
        lastRepeats_ = kept.repeat;
    }
}

void RecordKeeper::setSeam(store::AppendSeam seam) { journal_.setSeam(std::move(seam)); }

std::string RecordKeeper::file() const {
    return journal_.lastFile().empty() ? store::recordsFileOf(journal_.folder(), store::isoLocalTime(std::time(nullptr)))
                                       : journal_.lastFile();
}

CrashPoint::CrashPoint() {
    const char* given = std::getenv("QX530_TEST_KILL_AT");
    if (!given || !*given) return;
    point_ = given;
    if (const auto colon = point_.find(':'); colon != std::string::npos) {
        // QX530_TEST_KILL_AT=before-flush:3 gives point_ before-flush and record_ 3; without a
        // colon, record_ stays 1.
        record_ = std::atoi(point_.c_str() + colon + 1);
        point_.resize(colon);
    }
}

void CrashPoint::at(const char* point) {
    if (point_.empty()) return;
    const std::string here = point;
    if (here == "before-write") ++seen_;
    // seen_ counts before-write calls, so any point is matched against the number of the record
    // whose write last began.
    if (here != point_ || seen_ != record_) return;
#ifdef _WIN32
    std::_Exit(137);   // as abrupt as a kill: nothing flushed, nothing closed
#else
    std::raise(SIGKILL);
#endif
}

store::AppendSeam CrashPoint::seam() {
    if (point_.empty()) return {};
    return [this](store::AppendStep step) {
        if (step == store::AppendStep::Write) at("before-write");
        if (step == store::AppendStep::Flush) at("before-flush");
        return std::string();
    };
}
