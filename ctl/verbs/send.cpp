// qx530ctl send TEXT: a console command behind the controller's ID, and the
// reply frame shown as it came.
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"
#include "link/commands.h"
#include "link/link.h"
#include "trace/trace_format.h"

namespace {

// A console command's text shares one request's payload with the controller's ID.
constexpr std::size_t MaxCommandLength = Link::MaxPayloadLength - cmd::AddressLength;

struct SendArguments final : VerbArguments {
    std::string text;   // the command text behind the ID
    std::vector<std::string> words() const override { return {text}; }
};

std::shared_ptr<const VerbArguments> readText(CommandWords& words) {
    const UsageMessage expected(UsageText::ExpectCommandText, {std::to_string(MaxCommandLength)});
    const std::string* word = words.one(expected);
    if (!word) return nullptr;
    if (word->size() > MaxCommandLength) {
        words.bad(expected, {UsageText::Characters, {std::to_string(word->size())}});
        return nullptr;
    }
    auto arguments = std::make_shared<SendArguments>();
    arguments->text = *word;
    return arguments;
}

class Send final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        const std::string text = arguments<SendArguments>().text;
        return singleShot(at, "send", Message::TestCommandError, [&](const std::string& id) {
            const std::string request = id + text;
            const ops::Outcome outcome = ops::sendConsoleCommand(at.link, at.where.place, id, text);
            return Shot{outcome, [request, frame = outcome.frame, this](CtlEvent& event) {
                            event.json.add("request", request);
                            event.text += ctlFieldLine(CtlField::Request, visibleText(request), language_);
                            if (frame.empty()) return;
                            // Shown visibly: a frame holds control characters and whatever bytes the controller sent.
                            event.json.add("reply", visibleText(frame))
                                .add("replyHex", hexText(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
                            event.text += ctlFieldLine(CtlField::Reply, visibleText(frame), language_);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

const Verb& send() {
    static const VerbOf<Send> verb(
        {"send", "TEXT", "send TEXT behind the controller ID, show the reply frame", CtlReach::Places, {}}, readText);
    return verb;
}

}  // namespace verbs
