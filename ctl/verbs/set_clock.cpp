// qx530ctl set-clock [YYYY-MM-DD HH:MM:SS]: the controller's clock set to the
// time given, or to the PC's at the moment it is sent.
#include <cstdio>

#include "ctl/arguments.h"
#include "ctl/ctl_run.h"

namespace {

struct ClockArguments final : VerbArguments {
    std::tm clock{};
    std::vector<std::string> words() const override { return {dateTimeText(clock)}; }
};

// The date and time as one word, as two, or with a T; none: the PC clock.
std::shared_ptr<const VerbArguments> readClock(CommandWords& words) {
    const auto& given = words.words();
    if (!words.atMost(2) || given.empty()) return nullptr;
    const std::string text = given.size() == 2 ? given[0] + " " + given[1] : given[0];
    const std::optional<std::tm> when = dateTimeOf(text);
    if (!when) {
        words.bad(UsageText::ExpectDateTime, quoted(text));
        return nullptr;
    }
    auto arguments = std::make_shared<ClockArguments>();
    arguments->clock = *when;
    return arguments;
}

std::string clockText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                  when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

class SetClock final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        const std::optional<std::tm> given =
            options_.arguments ? std::optional<std::tm>(arguments<ClockArguments>().clock) : std::nullopt;
        return singleShot(at, "set-clock", Message::SetDateTimeError, [&](const std::string& id) {
            // The time sent is the one of the last attempt.
            std::tm sent{};
            const ops::TimeSource source = [&]() {
                sent = given ? *given : ops::localTimeNow();
                return sent;
            };
            const ops::Outcome outcome = ops::setDateTime(at.link, at.where.place, id, source);
            return Shot{outcome, [clock = clockText(sent), this](CtlEvent& event) {
                            event.json.add("clock", clock);
                            event.text += ctlFieldLine(CtlField::Clock, clock, language_);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

const Verb& setClock() {
    static const VerbOf<SetClock> verb(
        {"set-clock", "[YYYY-MM-DD HH:MM:SS]", "set its clock (default: the PC clock)", CtlReach::Places, {}},
        readClock);
    return verb;
}

}  // namespace verbs
