// qx530ctl line-setting INDEX|TEXT: the controller told to talk at another
// line setting from now on.
#include "base/line_settings.h"
#include "ctl/arguments.h"
#include "ctl/ctl_run.h"

namespace {

struct LineSettingArguments final : VerbArguments {
    int setting = 0;   // the new index 0..11
    // The setting always comes back as its index, so a setting given as text, such as 38400,e,8,1,
    // is repeated as the index lineSettingOf found for it.
    std::vector<std::string> words() const override { return {std::to_string(setting)}; }
};

// Exactly one word is taken; a word lineSettingOf cannot map, whether index or text, is reported
// as bad with the word quoted, and no arguments result.
std::shared_ptr<const VerbArguments> readSetting(CommandWords& words) {
    const UsageMessage expected(UsageText::ExpectNewLine, {lineSettingList()});
    const std::string* word = words.one(expected);
    if (!word) return nullptr;
    const std::optional<int> index = lineSettingOf(*word);
    if (!index) {
        words.bad(expected, quoted(*word));
        return nullptr;
    }
    auto arguments = std::make_shared<LineSettingArguments>();
    arguments->setting = *index;
    return arguments;
}

class ChangeLineSetting final : public CtlRun {
public:
    using CtlRun::CtlRun;

private:
    CtlStatus work(PlaceTask& at) override {
        if (at.where.lineIsServers) {
            // Nothing is sent, not even the find of the ID: the controller would
            // change its setting and the device server would not.
            LinkFailure fixed;
            fixed.error = LinkError::LineSettingRefused;
            fixed.lineSettingIsServers = true;
            // The COM number is kept only when there is no device name; with a device it is 0, and
            // the device field carries the network URL text instead.
            fixed.comNo = at.where.device.empty() ? at.where.place.comNo : 0;
            fixed.device = networkUrl(at.where.place.comNo, at.where.device)->text();
            ops::Outcome outcome;
            outcome.message = Message::SetModuleBaudRateError;
            outcome.failure = fixed;
            return outcomeReport(at, "line-setting", outcome, {});
        }
        const int setting = arguments<LineSettingArguments>().setting;
        return singleShot(at, "line-setting", Message::SetModuleBaudRateError, [&](const std::string& id) {
            const ops::Outcome outcome = ops::setLineSetting(at.link, at.where.place, id, setting);
            // The flag is true only when the new index differs from the place's current one, so a
            // place at index 3 told to use 3 gives false to nowTalksAtText.
            const bool moved = at.where.place.lineIndex != setting;
            return Shot{outcome, [success = outcome.success, setting, moved, this](CtlEvent& event) {
                            // The new line goes into the JSON whether or not the change succeeded,
                            // while the text line is added only on success.
                            event.json.add("newLine", LineSettings[setting]);
                            if (success) event.text += nowTalksAtText(LineSettings[setting], moved);
                        }};
        });
    }
};

}  // namespace

namespace verbs {

const Verb& lineSetting() {
    static const VerbOf<ChangeLineSetting> verb({"line-setting", "INDEX|TEXT",
                                           "change its line setting (0..11 or e.g. 38400,e,8,1)", CtlReach::Places, {}},
                                          readSetting);
    return verb;
}

}  // namespace verbs
