// The continuous tests on a port held open for their whole run: DI/DO's watch
// and the auto test, from the open to the ending.
#include "ops/sequences.h"

namespace ops {

namespace {

constexpr int StepPauseMs = 100;   // after each of the auto test's two steps

ContinuousRun runOnPort(Link& link, const Place& place, const std::string& id, const ContinuousHooks& hooks,
                        bool preamble) {
    ContinuousRun run;
    PortSession port(link);
    run.failure = port.open(place.comNo, place.lineSetting);
    if (run.failure.failed()) return run;
    run.opened = true;
    if (hooks.portOpened) hooks.portOpened();
    if (preamble) autoTestPreamble(link, id, hooks);
    if (hooks.watchStarts) hooks.watchStarts();
    run.answered = watchInputs(link, id, hooks);
    run.failure = run.answered ? LinkFailure{} : link.lastFailure();
    if (hooks.watchEnded) hooks.watchEnded(run.answered);
    endWatch(link, id, hooks.beforeEnd);
    return run;
}

Outcome runStep(const StepRunner& step, AutoTestStep which, const std::function<Outcome()>& sequence) {
    return step ? step(which, sequence) : sequence();
}

}  // namespace

ContinuousRun watchAtPlace(Link& link, const Place& place, const std::string& id, const ContinuousHooks& hooks) {
    return runOnPort(link, place, id, hooks, false);
}

AutoTest autoTest(Link& link, const Place& place, const std::string& id, const std::string& cardId,
                  const StepRunner& step, const ContinuousHooks& hooks, const TimeSource& now) {
    AutoTest test;
    // The whole test over one network connection; each step opens and closes
    // the port itself.
    const ConnectionHold hold(link);
    test.clockSet =
        runStep(step, AutoTestStep::SetClock, [&] { return setDateTime(link, place, id, now); }).success;
    link.pause(StepPauseMs);
    test.cardSet =
        runStep(step, AutoTestStep::AddCard, [&] { return addReaderAndCard(link, place, id, cardId); }).success;
    link.pause(StepPauseMs);
    test.run = runOnPort(link, place, id, hooks, true);
    return test;
}

}  // namespace ops
