/*
 * Requests arrive on the line's worker thread and go through Impl::handle, which takes the mutex
 * to log them, let every controller model answer and draw the scripted fault, then releases it
 * before calling the observer and writing anything. The public methods only lock the same mutex
 * and forward to the first model, the fault script or the log, so scripting from a test thread and
 * answering on the worker never overlap inside the models. The line is started and stopped through
 * PtyTransport, and all writes happen on its worker.
 */
#include "sim/sim_controller.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "link/frame.h"
#include "sim/pty_transport.h"

namespace sim {

namespace {

// Passed to PtyTransport::write as the time with no byte taken after which the rest is given up.
constexpr int kReplyIdleLimitMs = 2000;   // a reply nobody reads is dropped
constexpr int kFloodIdleLimitMs = 500;    // a flood the program stopped reading

}  // namespace

struct SimController::Impl {
    // options is declared before line and model, so it is already built when their constructors
    // read its fields.
    explicit Impl(Options o)
        : options(std::move(o)),
          line(options.configDir, options.comNumber, options.makeLink),
          model(options, options.settingIndex) {
        // Every further controller starts at the first controller's line setting.
        for (const Identity& identity : options.alsoOnLine) others.emplace_back(identity, options.settingIndex);
    }

    void handle(const std::vector<uint8_t>& frame);   // on the line's worker thread
    void reply(const Answer& answer, const Behaviour& plan);

    const Options options;
    PtyTransport line;

    mutable std::mutex mutex;
    mutable std::condition_variable logged;
    // Guarded by mutex: the controller and its scripting, the log.
    ControllerModel model;
    std::vector<ControllerModel> others;   // the rest of a shared line
    FaultInjector faults;
    std::deque<LoggedRequest> log;
    std::size_t loggedSinceClear = 0;
    std::function<void(const LoggedRequest&)> observer;
};

void SimController::Impl::handle(const std::vector<uint8_t>& frame) {
    Request request = requestOf(frame);
    // Read outside the lock; lineBaud is meant for the worker thread, which this is.
    request.baud = line.lineBaud();
    request.time = std::chrono::system_clock::now();
    // settingIndex, answered and acknowledged are filled in under the lock below.
    LoggedRequest entry{request.time, request.baud, -1, request.payload, request.crcOk, false, {}};

    Answer answer;
    Behaviour plan;
    std::vector<std::string> alsoAnswered;   // the replies of the rest of the line
    std::function<void(const LoggedRequest&)> notify;
    {
        std::lock_guard lock(mutex);
        entry.settingIndex = model.settingIndex();
        answer = model.answer(request);
        if (answer.accepted) plan = faults.next(answer.command);
        // The other controllers answer regardless of the first, so one request can draw several
        // replies.
        for (ControllerModel& other : others) {
            const Answer theirs = other.answer(request);
            if (theirs.accepted) alsoAnswered.push_back(theirs.reply);
        }
        // For example, a Silent fault on an accepted request with no other answer logs the request
        // as unanswered.
        entry.answered = (answer.accepted && leavesAReply(plan.fault)) || !alsoAnswered.empty();
        entry.acknowledged = answer.acknowledged;
        log.push_back(entry);
        ++loggedSinceClear;
        // loggedSinceClear keeps counting past trimmed entries, so waitForRequests still sees
        // every request since clearLog.
        if (options.logLimit > 0 && log.size() > options.logLimit) log.pop_front();
        // Copied so that it runs after the lock is released: an observer calling back into this
        // controller would otherwise deadlock on the non-recursive mutex.
        notify = observer;
        logged.notify_all();
    }
    if (notify) notify(entry);
    // A Vanish fault on the first controller wins over any other replies: the line goes away and
    // nothing is written.
    if (alsoAnswered.empty() || (answer.accepted && plan.fault == Fault::Vanish)) {
        if (answer.accepted) reply(answer, plan);
        return;
    }
    // Others on the line answered: alone, or on top of the first controller.
    if (answer.accepted && leavesAReply(plan.fault)) alsoAnswered.push_back(answer.reply);
    const std::vector<uint8_t> bytes = alsoAnswered.size() == 1 ? buildReplyFrame(alsoAnswered.front())
                                                                 : FaultInjector::collidingBytes(alsoAnswered);
    (void)line.write(bytes, kReplyIdleLimitMs);
}

void SimController::Impl::reply(const Answer& answer, const Behaviour& plan) {
    // Called on the worker, so vanish disappears at once instead of waiting for itself.
    if (plan.fault == Fault::Vanish) {
        line.vanish();
        return;
    }
    if (plan.fault == Fault::Silent) return;
    // pause returns false when stop is asked for, and then no reply is written.
    if (plan.delayMs > 0 && !line.pause(plan.delayMs)) return;
    const bool flood = plan.fault == Fault::Flood;
    // Whether the program took it all shows in what it does next.
    (void)line.write(FaultInjector::replyBytes(answer.reply, plan.fault), flood ? kFloodIdleLimitMs : kReplyIdleLimitMs);
    if (plan.fault == Fault::VanishMidReply) {
        // A hang-up drops what the program has not read yet, so let it take
        // the half frame first, as it would from a real adapter's buffer.
        line.waitUntilRead(kReplyIdleLimitMs);
        line.vanish();
    }
}

SimController::SimController(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

SimController::~SimController() { stop(); }

bool SimController::start() {
    // The raw Impl pointer stays valid: the destructor stops the line, which joins the worker,
    // before impl_ is destroyed.
    return impl_->line.start([impl = impl_.get()](const std::vector<uint8_t>& frame) { impl->handle(frame); });
}

void SimController::stop() { impl_->line.stop(); }

std::string SimController::slavePath() const { return impl_->line.slavePath(); }
std::string SimController::linkPath() const { return impl_->line.linkPath(); }
void SimController::vanish() { impl_->line.vanish(); }

void SimController::setBehaviour(const std::string& command, Behaviour behaviour) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.script(command, behaviour);
}

void SimController::clearBehaviours() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void SimController::queuePollRecords(const std::vector<std::string>& records) {
    std::lock_guard lock(impl_->mutex);
    impl_->model.queuePollRecords(records);
}

std::size_t SimController::heldRecords() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->model.heldRecords();
}

std::vector<std::string> SimController::acknowledgedRecords() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->model.acknowledged();
}

void SimController::setInputs(const std::string& fourChars) {
    std::lock_guard lock(impl_->mutex);
    impl_->model.setInputs(fourChars);
}

void SimController::setNextReplyPayload(const std::string& command, const std::string& payload) {
    std::lock_guard lock(impl_->mutex);
    impl_->model.setNextReplyPayload(command, payload);
}

int SimController::settingIndex() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->model.settingIndex();
}

void SimController::setSettingIndex(int index) {
    std::lock_guard lock(impl_->mutex);
    impl_->model.setSettingIndex(index);
    // The setting applies to every controller on the shared line alike.
    for (ControllerModel& other : impl_->others) other.setSettingIndex(index);
}

std::vector<LoggedRequest> SimController::log() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

std::vector<std::string> SimController::payloads() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> result;
    result.reserve(impl_->log.size());
    for (const auto& entry : impl_->log) result.push_back(entry.payload);
    return result;
}

void SimController::clearLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
    // Zeroing the count makes waitForRequests count only requests logged after this call.
    impl_->loggedSinceClear = 0;
}

bool SimController::waitForRequests(std::size_t n, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(impl_->mutex);
    // handle's notify_all wakes this wait; the predicate's result is returned, so false means the
    // deadline passed first.
    return impl_->logged.wait_for(lock, deadline, [&] { return impl_->loggedSinceClear >= n; });
}

void SimController::setRequestObserver(std::function<void(const LoggedRequest&)> observer) {
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

}  // namespace sim
