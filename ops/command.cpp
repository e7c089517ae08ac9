// Test command console: any text behind the controller's ID, the raw reply
// frame as received.
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

Outcome sendConsoleCommand(Link& link, const Place& place, const std::string& id, const std::string& text) {
    std::string frame;
    const AttemptResult result = attemptTwice(link, place, [&] {
        link.pause(100);
        if (!replyHasLength(link, link.send(cmd::answerCheck(id)), reply::AcFrameLength)) return false;
        link.pause(100);
        const Exchange exchange = link.send(cmd::console(id, text));
        if (!exchange.ok()) return false;
        frame = exchange.frame;
        return true;
    });
    Outcome outcome = outcomeOf(result, Message::TestCommandOk, Message::TestCommandError);
    outcome.frame = frame;
    return outcome;
}

}  // namespace ops
