// The continuous commands: the DI/DO watch and the auto test, which hold the
// port for as long as they run and end cleanly on a stop signal.
#include "ctl/ctl_run.h"
#include "ctl/stop_signals.h"

namespace {

constexpr int StepPauseMs = 100;   // between the steps of the auto test

// The worse of two statuses: a port problem before a controller's failure.
CtlStatus worse(CtlStatus a, CtlStatus b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

}  // namespace

CtlStatus CtlRun::watch(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("watch", Message::NotFound, place, refused);
    if (!id) return refused;
    StopSignals stop;
    return watchLoop("watch", place, *id, stop, false);
}

CtlStatus CtlRun::autoTest(const ops::Place& place) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport("auto-test", Message::NotFound, place, refused);
    if (!id) return refused;
    StopSignals stop;
    // As the window: each step shows its own outcome and the test goes on.
    CtlStatus status = CtlStatus::Success;
    const ops::Outcome clock = ops::setDateTime(link_, place, *id);
    out_.print(resultEvent("set-clock", clock, place));
    if (!clock.success) status = worse(status, failed(clock.failure));
    link_.pause(StepPauseMs);
    const ops::Outcome card = ops::addReaderAndCard(link_, place, *id, settings_.scanCardID);
    CtlEvent cardEvent = resultEvent("card", card, place);
    cardEvent.json.add("card", settings_.scanCardID);
    out_.print(cardEvent);
    if (!card.success) status = worse(status, failed(card.failure));
    link_.pause(StepPauseMs);
    return worse(status, watchLoop("auto-test", place, *id, stop, true));
}

CtlStatus CtlRun::watchLoop(const char* eventName, const ops::Place& place, const std::string& id, StopSignals& stop,
                            bool preamble) {
    PortSession session(link_);
    const LinkFailure open = session.open(place.comNo, place.lineSetting);
    if (open.failed()) {
        const std::string port = options_.device.empty() ? std::to_string(place.comNo) : options_.device;
        out_.print(resultEvent(eventName, false, message(Message::OpenCom) + " : " + port + " " + message(Message::Error),
                              place, open));
        return failed(open);
    }

    std::string lastInputs;
    ops::WatchHooks hooks;
    hooks.wait = [this](int count, int ms) {
        for (int i = 0; i < count; ++i) link_.pause(ms);
    };
    hooks.outputTicked = [this](int output) {
        return output >= 1 && output <= 4 && options_.outputs[static_cast<std::size_t>(output - 1)] == '1';
    };
    hooks.inputsRead = [&](const std::string& clock, const std::string& inputs) {
        if (inputs == lastInputs) return;
        lastInputs = inputs;
        CtlEvent event;
        event.text = clock + "  inputs " + inputs;
        event.json.add("event", "inputs").add("clock", clock).add("inputs", inputs);
        out_.print(event);
    };
    hooks.recordRead = [&](const std::string& record) {
        CtlEvent event;
        event.text = "record " + record;
        event.json.add("event", "record").add("record", record);
        out_.print(event);
    };
    // The preamble runs whole; the stop and the time limit count from the watch on.
    hooks.running = [] { return true; };
    if (preamble) ops::autoTestPreamble(link_, id, hooks);

    const uint32_t start = link_.clock().nowMs();
    const uint32_t limitMs = static_cast<uint32_t>(options_.seconds) * 1000u;
    bool timeUp = false;
    hooks.running = [&] {
        if (stop.requested()) return false;
        timeUp = limitMs > 0 && link_.clock().nowMs() - start >= limitMs;
        return !timeUp;
    };
    const bool ended = ops::watchInputs(link_, id, hooks);
    const LinkFailure failure = link_.lastFailure();
    // The controller's outputs stopped, before the result is told.
    ops::endWatch(link_, id);
    session.release();

    CtlEvent event;
    if (ended) {
        const std::string why = timeUp ? "after " + std::to_string(options_.seconds) + " s"
                                       : std::string("by ") + stop.signalName();
        event = resultEvent(eventName, true, std::string(eventName) + " ended " + why + "; outputs stopped", place, {});
        event.json.add("ended", timeUp ? "time" : "signal");
        if (!timeUp) event.json.add("signal", stop.signalName());
    } else {
        event = resultEvent(eventName, false, std::string(eventName) + " failed; outputs stopped", place, failure);
        event.json.add("ended", "failure");
    }
    out_.print(event);
    return ended ? CtlStatus::Success : failed(failure);
}
