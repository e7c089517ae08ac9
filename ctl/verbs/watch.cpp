// qx530ctl watch: the DI/DO test, one line per change of the inputs and per
// record, until stopped or out of time.
#include "ctl/ctl_run.h"
#include "ctl/stop_signals.h"

namespace {

class Watch final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        return withController(at, "watch", Message::NotFound, [&](const std::string& id) {
            StopSignals stop;
            return watchLoop("watch", at, id, stop, nullptr);
        });
    }
};

}  // namespace

namespace verbs {

const Verb& watch() {
    static const VerbOf<Watch> verb({"watch", "",
                                     "DI/DO test: one line per change of the inputs and per\n"
                                     "record, until Ctrl-C, SIGTERM or --seconds",
                                     CtlReach::OnePlace, {"--outputs", "--seconds"}});
    return verb;
}

}  // namespace verbs
