// DI/DO: the controller's inputs and clock watched, its outputs driven, until
// stopped or the controller stops answering; the auto test's preamble.
#include "link/commands.h"
#include "ops/sequences.h"

namespace ops {

namespace {

// A long poll reply's record: shown, kept during the wait, and acknowledged
// with IB only once it is kept.
bool acknowledgeRecord(Link& link, const std::string& id, const WatchHooks& hooks, const std::string& frame) {
    // The record is shown, then handed to keepRecord before the 20 × 2 ms wait, so the keeper has
    // it while the wait runs; with recordKept null it counts as kept and IB always goes out.
    hooks.recordRead(reply::recordText(frame));
    if (hooks.keepRecord) hooks.keepRecord(frame);
    hooks.wait(20, 2);
    // A false answer returns before IB is sent, and both callers end their loops on it.
    if (hooks.recordKept && !hooks.recordKept()) return false;
    (void)link.send(cmd::recordAck(id));
    return true;
}

}  // namespace

// Each cycle is a wait, then each ticked output sent with its own wait after, then one poll;
// running() is asked only at the top of a cycle.
bool watchInputs(Link& link, const std::string& id, const WatchHooks& hooks) {
    while (hooks.running()) {
        hooks.wait(20, 2);
        for (int output = 1; output <= 4; ++output) {
            if (!hooks.outputTicked(output)) continue;   // no explicit "off" is ever sent
            (void)link.send(cmd::pollOutput(id, output));
            hooks.wait(20, 2);
        }
        const Exchange poll = link.send(cmd::poll(id));
        if (!poll.ok()) return false;
        // A poll reply of any other length passes unshown and the watch goes on; only the long
        // length also carries a record.
        if (poll.length == reply::PjShortFrameLength || poll.length == reply::PjLongFrameLength)
            hooks.inputsRead(reply::clockText(poll.frame), reply::inputStates(poll.frame));
        if (poll.length == reply::PjLongFrameLength && !acknowledgeRecord(link, id, hooks, poll.frame)) return false;
    }
    return true;
}

Drain drainRecords(Link& link, const std::string& id, const WatchHooks& hooks, int max) {
    Drain drain;
    while (true) {
        // The limit is checked before running(): with max 3, the third acknowledgement ends the
        // drain as Max even if running() is false by then.
        if (max > 0 && drain.acknowledged >= max) return {DrainEnd::Max, drain.acknowledged};
        if (!hooks.running()) return {DrainEnd::Stopped, drain.acknowledged};
        hooks.wait(20, 2);
        const Exchange poll = link.send(cmd::poll(id));
        if (!poll.ok()) return {DrainEnd::NoAnswer, drain.acknowledged};
        // Any answered poll that is not long, the short one included, ends the drain as Empty.
        if (poll.length != reply::PjLongFrameLength) return {DrainEnd::Empty, drain.acknowledged};
        if (!acknowledgeRecord(link, id, hooks, poll.frame)) return {DrainEnd::NotKept, drain.acknowledged};
        ++drain.acknowledged;
    }
}

void endWatch(Link& link, const std::string& id, const std::function<void()>& beforeEnd) {
    // JD goes out only after beforeEnd returns; its reply is not looked at.
    link.pause(30);
    if (beforeEnd) beforeEnd();
    (void)link.send(cmd::endTest(id));
}

void autoTestPreamble(Link& link, const std::string& id, const WatchHooks& hooks) {
    (void)link.send(cmd::autoTestOutput(id, 1));
    link.pause(100);
    (void)link.send(cmd::autoTestOutput(id, 2));
    link.pause(100);
    (void)link.send(cmd::alarm(id, 1));
    // Only this gap goes through hooks.wait (100 pauses of 10 ms), letting the caller's messages
    // run; running() is never asked, so the preamble runs whole.
    hooks.wait(100, 10);
    (void)link.send(cmd::alarm(id, 0));
    link.pause(100);
    (void)link.send(cmd::endTest(id));
    link.pause(100);
}

}  // namespace ops
