/*
 * Shared steps of the single-shot sequences. attemptTwice wraps an attempt in the connection hold
 * and the port session, replyHasLength turns an exchange into yes or no and records a whole frame
 * of the wrong length, and outcomeOf maps the result onto an ok or an error message.
 */
#include "ops/attempts.h"

#include "link/commands.h"

namespace ops {

AttemptResult attemptTwice(Link& link, const Place& place, const std::function<bool()>& attempt) {
    AttemptResult result;
    const ConnectionHold hold(link);
    PortSession port(link);
    result.failure = port.open(place.comNo, place.lineSetting);
    if (result.failure.failed()) return result;
    for (int attemptNo = 0; attemptNo < 2 && !result.success; ++attemptNo) result.success = attempt();
    // A failed run reports the link's last failure, so an attempt that returns false must leave
    // its reason on the link, as replyHasLength does.
    result.failure = result.success ? LinkFailure{} : link.lastFailure();
    return result;
}

bool replyHasLength(Link& link, const Exchange& exchange, int length) {
    if (!exchange.ok()) return false;
    if (exchange.length == length) return true;
    // Keep the reason: a frame arrived whole, but not the one asked for.
    link.noteFailure(LinkError::UnexpectedReply);
    return false;
}

bool controllerAnswers(Link& link, const std::string& id, int pauseMs) {
    link.pause(pauseMs);
    return replyHasLength(link, link.send(cmd::readClock(id)), reply::AbFrameLength);
}

Outcome outcomeOf(const AttemptResult& result, Message ok, Message error) {
    Outcome outcome;
    outcome.success = result.success;
    outcome.message = result.success ? ok : error;
    outcome.failure = result.failure;
    return outcome;
}

}  // namespace ops
