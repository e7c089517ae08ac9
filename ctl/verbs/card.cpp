// qx530ctl card ID: the reader added and the test card with it.
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"

namespace {

constexpr std::size_t MaxCardIdLength = 8;   // the window's card box holds eight characters

struct CardArguments final : VerbArguments {
    std::string cardId;   // sent as given
    std::vector<std::string> words() const override { return {cardId}; }
};

// One word, checked for length and characters, else a usage error that names the eight-character
// limit.
std::shared_ptr<const VerbArguments> readCard(CommandWords& words) {
    const UsageMessage expected(UsageText::ExpectCardId, {std::to_string(MaxCardIdLength)});
    const std::string* word = words.one(expected);
    if (!word) return nullptr;
    // The length counts bytes: "12345678" passes, while "123456789" fails and is reported with the
    // word quoted.
    if (word->size() > MaxCardIdLength || !printableAscii(*word)) {
        words.bad(expected, quoted(*word));
        return nullptr;
    }
    auto arguments = std::make_shared<CardArguments>();
    arguments->cardId = *word;
    return arguments;
}

class Card final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    // The shot adds the reader and card under the ID that singleShot passes in; the event then
    // carries the card ID in its JSON and as a card line in its text.
    CtlStatus work(PlaceTask& at) override {
        const std::string cardId = arguments<CardArguments>().cardId;
        return singleShot(at, "card", Message::AddReaderCardError, [&](const std::string& id) {
            const ops::Outcome outcome = ops::addReaderAndCard(at.link, at.where.place, id, cardId);
            return Shot{outcome, [cardId, this](CtlEvent& event) {
                            event.json.add("card", cardId);
                            event.text += ctlFieldLine(CtlField::Card, cardId, language_);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

const Verb& card() {
    // Built on the first call; it reaches the places given or the saved one and takes no options
    // of its own.
    static const VerbOf<Card> verb(
        {"card", "ID", "add the reader and the test card ID (up to 8 characters)", CtlReach::Places, {}}, readCard);
    return verb;
}

}  // namespace verbs
