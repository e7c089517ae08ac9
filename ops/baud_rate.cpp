// Set Baud Rate: the controller's line setting; the caller talks at the new
// setting from the next operation on.
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

Outcome setLineSetting(Link& link, const Place& place, const std::string& id, int index) {
    const AttemptResult result = attemptTwice(link, place, [&] {
        // Behind a raw network port the controller would change its setting
        // and the device server would not: nothing is sent there.
        if (!link.fixedLineSetting().empty()) {
            link.noteLineSettingFixed();
            return false;
        }
        if (!controllerAnswers(link, id, 200)) return false;
        link.pause(100);
        return link.send(cmd::setLineSetting(id, index)).ok();
    });
    return outcomeOf(result, Message::SetModuleBaudRateOk, Message::SetModuleBaudRateError);
}

}  // namespace ops
