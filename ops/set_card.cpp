// Add Reader and Card: the reader, then the test card.
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

Outcome addReaderAndCard(Link& link, const Place& place, const std::string& id, const std::string& cardId) {
    const AttemptResult result = attemptTwice(link, place, [&] {
        if (!controllerAnswers(link, id, 100)) return false;
        link.pause(100);
        if (!link.send(cmd::addReader(id)).ok()) return false;
        link.pause(100);
        return link.send(cmd::cardRecord(id, cardId)).ok();
    });
    return outcomeOf(result, Message::AddReaderCardOk, Message::AddReaderCardError);
}

}  // namespace ops
