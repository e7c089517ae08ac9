// qx530ctl auto-test: the production test at one place: the clock, the card,
// the outputs and the alarm, then the watch; each run kept in the run log.
#include <ctime>

#include "ctl/ctl_run.h"
#include "ctl/record_keeper.h"
#include "ctl/stop_signals.h"
#include "i18n/journal_failures.h"
#include "store/run_log.h"

namespace {

class AutoTest final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override;
};

}  // namespace

CtlStatus AutoTest::work(PlaceTask& at) {
    CtlStatus refused = CtlStatus::Success;
    const auto id = controllerIdOrReport(at, "auto-test", Message::NotFound, refused);
    if (!id) return refused;
    StopSignals stop;
    const ops::Place& place = at.where.place;
    // The run log says which unit this was: it is identified first.
    const ops::Identity identity = ops::identifyController(at.link, place, *id);
    store::AutoTestRun log;
    static_cast<store::ControllerSource&>(log) = sourceOf(at.where.portName(), place.lineSetting, *id, &identity);
    log.start = store::isoLocalTime(std::time(nullptr));
    // As the window: each step shows its own outcome and the test goes on.
    CtlStatus status = CtlStatus::Success;
    const ops::StepRunner steps = [&](ops::AutoTestStep step, const std::function<ops::Outcome()>& run) {
        ops::Outcome outcome = run();
        if (step == ops::AutoTestStep::SetClock) {
            out_.print(resultEvent("set-clock", outcome, at.where));
        } else {
            CtlEvent cardEvent = resultEvent("card", outcome, at.where);
            cardEvent.json.add("card", settings_.scanCardID);
            out_.print(cardEvent);
        }
        if (!outcome.success) status = worse(status, failed(at, outcome.failure));
        return outcome;
    };
    log.cardId = settings_.scanCardID;
    const CtlStatus watched = watchLoop("auto-test", at, *id, stop, &log, steps);
    status = worse(status, watched);
    log.end = store::isoLocalTime(std::time(nullptr));
    if (const store::JournalFailure logged = store::appendRun(log); logged.failed()) {
        out_.problem(runLogFailureText(logged, language_));
        status = worse(status, CtlStatus::PortProblem);
    }
    return status;
}

namespace verbs {

const Verb& autoTest() {
    static const VerbOf<AutoTest> verb({"auto-test", "", "the production test: clock, card, outputs and alarm, watch",
                                        CtlReach::OnePlace, {"--outputs", "--seconds"}});
    return verb;
}

}  // namespace verbs
