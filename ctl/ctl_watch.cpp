// The DI/DO watch that the watch and the auto test share: it holds the port
// for as long as it runs and ends cleanly on a stop signal.
#include "ctl/ctl_run.h"
#include "ctl/record_keeper.h"
#include "ctl/stop_signals.h"
#include "i18n/journal_failures.h"
#include "store/run_log.h"

// Sets up the hooks, runs either the auto test or the plain watch, then reports one ending:
// PortProblem when a record could not be kept, Success when the controller kept answering until
// stopped or out of time, else the status that failed() gives.
CtlStatus CtlRun::watchLoop(const char* eventName, PlaceTask& at, const std::string& id, StopSignals& stop,
                            store::AutoTestRun* run, const ops::StepRunner& steps) {
    const ops::Place& place = at.where.place;
    std::string lastInputs;
    ops::ContinuousHooks hooks;
    hooks.wait = [&at](int count, int ms) {
        for (int i = 0; i < count; ++i) at.link.pause(ms);
    };
    // Only outputs 1 to 4 can be ticked, each by its own character of options_.outputs: output 3
    // reads options_.outputs[2], and a number outside that range is never looked up.
    hooks.outputTicked = [this](int output) {
        return output >= 1 && output <= 4 && options_.outputs[static_cast<std::size_t>(output - 1)] == '1';
    };
    // Every read counts in the auto test's run, but an unchanged reading is printed only once, so
    // only changes reach the output.
    hooks.inputsRead = [&](const std::string& clock, const std::string& inputs) {
        if (run) run->inputs.saw(inputs);
        if (inputs == lastInputs) return;
        lastInputs = inputs;
        CtlEvent event;
        event.text = clock + "  " + ctlText(CtlText::Inputs, language_, {inputs});
        event.json.add("event", "inputs").add("clock", clock).add("inputs", inputs);
        out_.print(event);
    };
    hooks.recordRead = [&](const std::string& record) {
        CtlEvent event;
        event.text = ctlText(CtlText::Record, language_, {record});
        event.json.add("event", "record").add("record", record);
        out_.print(event);
    };
    // Each record on the disk before it is acknowledged.
    RecordKeeper keeper(sourceOf(at.where.portName(), place.lineSetting, id));
    keeper.attach(hooks);
    // The preamble runs whole; the stop and the time limit count from the watch on.
    uint32_t start = 0;
    hooks.watchStarts = [&] { start = at.link.clock().nowMs(); };
    // A limit of 0 means no time limit; --seconds 30 gives 30000 ms.
    const uint32_t limitMs = static_cast<uint32_t>(options_.seconds) * 1000u;
    bool timeUp = false;
    hooks.running = [&] {
        if (stop.requested()) return false;
        // The unsigned difference stays right when the millisecond clock wraps. A stop is checked
        // first and leaves timeUp false, so the ending is then told as a signal, not as the time.
        timeUp = limitMs > 0 && at.link.clock().nowMs() - start >= limitMs;
        return !timeUp;
    };
    // The controller's outputs are stopped and the port closed before the
    // result is told.
    ops::ContinuousRun watched;
    // A run given selects the auto test, whose clock and card results are copied into the run for
    // its log.
    if (run) {
        const ops::AutoTest test = ops::autoTest(at.link, place, id, settings_.scanCardID, steps, hooks);
        run->clockSet = test.clockSet;
        run->cardSet = test.cardSet;
        watched = test.run;
    } else {
        watched = ops::watchAtPlace(at.link, place, id, hooks);
    }
    if (!watched.opened) {
        if (run) run->ended = store::RunEnd::PortNotOpened;
        // The device's name, else the bare COM number, e.g. "3" for COM3.
        const std::string port = at.where.device.empty() ? std::to_string(place.comNo) : at.where.device;
        out_.print(resultEvent(eventName, false, message(Message::OpenCom) + " : " + port + " " + message(Message::Error),
                               at.where, watched.failure));
        return failed(at, watched.failure);
    }
    const bool ended = watched.answered;
    const LinkFailure& failure = watched.failure;
    if (run) {
        run->recordsKept = keeper.keptCount();
        // A record not kept outranks everything, then a lost answer, then the time limit; anything
        // else was a stop signal.
        run->ended = !keeper.kept() ? store::RunEnd::NotKept
                     : !ended       ? store::RunEnd::NoAnswer
                     : timeUp       ? store::RunEnd::TimeUp
                                    : store::RunEnd::Stopped;
    }

    CtlEvent event;
    // Checked before the watch's own ending: even a watch that ended well fails, with PortProblem
    // and the journal's reason on standard error.
    if (!keeper.kept()) {
        const store::JournalFailure& notKept = keeper.failure();
        event = resultEvent(eventName, false, ctlText(CtlText::EndedNotKept, language_, {eventName}), at.where, {});
        event.json.add("ended", "journal").add("error", journalErrorName(notKept.error));
        out_.print(event);
        out_.problem(journalFailureText(notKept, language_));
        return CtlStatus::PortProblem;
    }
    // Answered to the end, so the ending is told as "time" or "signal", with the signal's name in
    // the latter case.
    if (ended) {
        const std::string text =
            timeUp ? ctlText(CtlText::EndedAfter, language_, {eventName, std::to_string(options_.seconds)})
                   : ctlText(CtlText::EndedBySignal, language_, {eventName, stop.signalName()});
        event = resultEvent(eventName, true, text, at.where, {});
        event.json.add("ended", timeUp ? "time" : "signal");
        if (!timeUp) event.json.add("signal", stop.signalName());
    } else {
        event = resultEvent(eventName, false, ctlText(CtlText::EndedFailed, language_, {eventName}), at.where, failure);
        event.json.add("ended", "failure");
    }
    out_.print(event);
    return ended ? CtlStatus::Success : failed(at, failure);
}
