// qx530ctl factory-default: the clock set, then the controller reset to its
// factory settings, as the window does it.
#include "base/line_settings.h"
#include "ctl/ctl_run.h"

namespace {

class FactoryDefault final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        return singleShot(at, "factory-default", Message::SetFactoryDefaultError, [&](const std::string& id) {
            // As the window: the clock first, whatever becomes of it, then the series.
            ops::FactoryHooks hooks;
            hooks.dateSet = [&](const ops::Outcome& clock) {
                report(at, [this, clock, where = at.where] { return resultEvent("set-clock", clock, where); });
            };
            const ops::Outcome outcome = ops::factoryDefault(at.link, at.where.place, id, hooks);
            const bool moved = at.where.place.lineIndex != DefaultLineSettingIndex;
            return Shot{outcome, [success = outcome.success, moved, this](CtlEvent& event) {
                            if (!success) return;
                            // Only a scan stores a place; say where the controller talks now.
                            event.json.add("newLine", LineSettings[DefaultLineSettingIndex]);
                            event.text += nowTalksAtText(LineSettings[DefaultLineSettingIndex], moved);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

const Verb& factoryDefault() {
    static const VerbOf<FactoryDefault> verb(
        {"factory-default", "", "set the clock, then reset to the factory settings", CtlReach::Places, {}});
    return verb;
}

}  // namespace verbs
