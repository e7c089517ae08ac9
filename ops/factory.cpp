// Factory default: the clock from the PC, then the reset series: the reader,
// IH, JD and HK, and the line setting back to "19200,e,8,1".
#include "base/line_settings.h"
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

Outcome factoryDefault(Link& link, const Place& place, const std::string& id, const FactoryHooks& hooks,
                       const TimeSource& now) {
    // The date step and the series over one network connection.
    const ConnectionHold hold(link);
    const Outcome dateOutcome = setDateTime(link, place, id, now);
    if (hooks.dateSet) hooks.dateSet(dateOutcome);
    link.pause(100);
    if (hooks.resetStarts) hooks.resetStarts();
    const AttemptResult result = attemptTwice(link, place, [&] {
        // Only the clock read and the final AE5 decide; the steps between
        // are sent and their replies not looked at.
        if (!controllerAnswers(link, id, 100)) return false;
        for (const std::string& payload : {cmd::addReader(id), cmd::factoryIH(id), cmd::endTest(id),
                                           cmd::factoryHK(id)}) {
            link.pause(100);
            (void)link.send(payload);
        }
        link.pause(100);
        return link.send(cmd::setLineSetting(id, DefaultLineSettingIndex)).ok();
    });
    return outcomeOf(result, Message::SetFactoryDefaultOk, Message::SetFactoryDefaultError);
}

}  // namespace ops
