// qx530ctl info: the controller at the place identified.
#include "ctl/ctl_run.h"

namespace {

// Info finds the controller at the place through withController, asks it to identify itself, and
// queues a report event that carries the port, the ID and whatever the identity reply gave. The
// run succeeds only when the controller identified itself; otherwise the identity's failure
// decides the status through failed().
class Info final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        return withController(at, "info", Message::NotFound, [&](const std::string& id) {
            const ops::Identity identity = ops::identifyController(at.link, at.where.place, id);
            report(at, [this, where = at.where, identity, id] {
                // The device name stands for the port when one is given; otherwise the bare COM
                // number does, so COM 3 with no device reads "3".
                const std::string portNo = where.device.empty() ? std::to_string(where.place.comNo) : where.device;
                const std::string text =
                    message(identity.identified ? Message::InfoOk : Message::InfoError) + " : #" + portNo + ")";
                CtlEvent event = resultEvent("info", identity.identified, text, where, identity.failure);
                event.json.add("id", id);
                event.text += ctlFieldLine(CtlField::Port, placeText(where.place, where.device), language_) +
                              ctlFieldLine(CtlField::Id, id, language_);
                addIdentity(event, identity, language_);
                return event;
            });
            return identity.identified ? CtlStatus::Success : failed(at, identity.failure);
        });
    }
};

}  // namespace

namespace verbs {

const Verb& info() {
    static const VerbOf<Info> verb({"info", "", "identify the controller at the saved place", CtlReach::Places, {}});
    return verb;
}

}  // namespace verbs
