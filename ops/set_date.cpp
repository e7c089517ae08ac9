// Set Date Time: the controller's clock from the PC's local time.
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

Outcome setDateTime(Link& link, const Place& place, const std::string& id, const TimeSource& now) {
    const AttemptResult result = attemptTwice(link, place, [&] {
        if (!controllerAnswers(link, id, 100)) return false;
        link.pause(100);
        // Read at sending time, so that a retry carries the time of the retry.
        return link.send(cmd::setClock(id, now())).ok();
    });
    return outcomeOf(result, Message::SetDateTimeOk, Message::SetDateTimeError);
}

}  // namespace ops
