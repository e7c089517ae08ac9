// qx530ctl alarm KIND: the alarm test of one kind.
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"

namespace {

// The names the alarm kinds are given by, 0 to 6.
const char* const AlarmKindNames[7] = {"off", "steal", "help", "fire", "gas", "forced", "duress"};

// What the reader keeps is the kind as a number from 0 to 6; words() gives it back as that number
// even when a name was typed.
struct AlarmArguments final : VerbArguments {
    int kind = 0;
    std::vector<std::string> words() const override { return {std::to_string(kind)}; }
};

// A number from 0 to 6 is tried first, then a name with case ignored: "Fire" and "3" both give 3.
std::optional<int> alarmKindOf(const std::string& text) {
    if (auto kind = wholeNumber(text, 0, 6)) return kind;
    const std::string name = lowerCase(text);
    for (int kind = 0; kind < 7; ++kind)
        if (name == AlarmKindNames[kind]) return kind;
    return std::nullopt;
}

std::shared_ptr<const VerbArguments> readKind(CommandWords& words) {
    std::string kinds;
    // The list the usage message shows: "off, steal, help, fire, gas, forced, duress".
    for (int k = 0; k < 7; ++k) kinds += (k ? ", " : "") + std::string(AlarmKindNames[k]);
    const UsageMessage expected(UsageText::ExpectAlarmKind, {kinds});
    const std::string* word = words.one(expected);
    if (!word) return nullptr;
    const std::optional<int> kind = alarmKindOf(*word);
    if (!kind) {
        // A word that is neither a number in range nor a name is reported with that word quoted as
        // what was got.
        words.bad(expected, quoted(*word));
        return nullptr;
    }
    auto arguments = std::make_shared<AlarmArguments>();
    arguments->kind = *kind;
    return arguments;
}

class Alarm final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        const int kind = arguments<AlarmArguments>().kind;
        return singleShot(at, "alarm", Message::SetAlarmError, [&](const std::string& id) {
            const ops::Outcome outcome = ops::triggerAlarm(at.link, at.where.place, id, kind);
            // The result's event gains the kind as number and name in its JSON and a line for it
            // in its text.
            return Shot{outcome, [kind, this](CtlEvent& event) {
                            event.json.add("kind", kind).add("kindName", AlarmKindNames[kind]);
                            event.text += ctlFieldLine(CtlField::Kind, AlarmKindNames[kind], language_);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

// Built on the first call; it reaches the places given or the saved one, and its word is read by
// readKind.
const Verb& alarm() {
    static const VerbOf<Alarm> verb({"alarm", "KIND", "alarm test: 0..6 or off, steal, help, fire, gas, forced, duress",
                                     CtlReach::Places, {}},
                                    readKind);
    return verb;
}

}  // namespace verbs
