// Alarm test: one of the seven alarm kinds, or the alarm off.
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

Outcome triggerAlarm(Link& link, const Place& place, const std::string& id, int kind) {
    const AttemptResult result = attemptTwice(link, place, [&] {
        if (!controllerAnswers(link, id, 100)) return false;
        link.pause(100);
        return link.send(cmd::alarm(id, kind)).ok();
    });
    return outcomeOf(result, Message::SetAlarmOk, Message::SetAlarmError);
}

}  // namespace ops
