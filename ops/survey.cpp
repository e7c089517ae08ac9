// The survey of a shared line: the setting search through the scan's own
// find at one port, then each ID asked once, then each answer identified.
#include "ops/survey.h"

#include <algorithm>

#include "base/line_settings.h"
#include "link/commands.h"
#include "ops/attempts.h"

namespace ops {

namespace {

// Bytes came, but they made no valid frame: what replies sent at the same
// moment by several controllers leave on the line.
bool garbled(LinkError error) {
    return error == LinkError::BadCrc || error == LinkError::WrongStructure || error == LinkError::Overflow;
}

// The find keeps the reason of its last try only; this looks at the link
// between the tries too, so that one setting whose replies collided once is
// known as such. It also sees whether the port's line setting is the
// device server's (a raw network port), while the port is open.
class SettingWatch final : public FindObserver {
public:
    SettingWatch(Link& link, SurveyObserver& outer) : link_(link), outer_(outer) {}

    void start() { opened_ = colliding_ = fixed_ = false; }
    void portOpened(int /*comNo*/) override {
        opened_ = true;
        fixed_ = !link_.fixedLineSetting().empty();
    }
    bool stopRequested() override {
        if (opened_ && garbled(link_.lastFailure().error)) colliding_ = true;
        return outer_.stopRequested();
    }
    bool opened() const { return opened_; }
    bool colliding() const { return colliding_; }
    bool fixed() const { return fixed_; }

private:
    Link& link_;
    SurveyObserver& outer_;
    bool opened_ = false, colliding_ = false, fixed_ = false;
};

Place placeAt(int comNo, int index) { return Place{comNo, LineSettings[index], index}; }

// The setting search: a clean reply ends it; otherwise the first setting
// whose replies collided is the one to go on at.
void searchSetting(Link& link, Survey& survey, int onlySetting, SurveyObserver& observer) {
    const bool locked = onlySetting >= 0 && onlySetting < LineSettingsCount;
    SettingWatch watch(link, observer);
    int collidingAt = -1;
    for (int setting = 0; setting < LineSettingsCount; ++setting) {
        const int index = locked ? onlySetting : setting;
        if (observer.stopRequested()) {
            survey.stopped = true;
            return;
        }
        observer.searchingSetting(survey.comNo, index + 1);
        watch.start();
        const PortFind find = findOnPort(link, survey.comNo, index, watch);
        if (find.stopped) {
            survey.stopped = true;
            return;
        }
        if (find.found) {
            survey.find = FindAnswer::Clean;
            survey.place = find.place;
            survey.findReplyId = find.controllerId;
            return;
        }
        survey.tried = find.tried;
        if (collidingAt < 0 && watch.opened() && (watch.colliding() || garbled(find.tried.failure.error)))
            collidingAt = index;
        // A port that does not open at all ends the search, as the scan's
        // does; a setting the port refuses is passed over.
        const bool refused = find.tried.failure.error == LinkError::LineSettingRefused;
        if (locked || watch.fixed() || (!watch.opened() && !refused)) break;
    }
    if (collidingAt >= 0) {
        survey.find = FindAnswer::Colliding;
        survey.place = placeAt(survey.comNo, collidingAt);
    }
}

// Each ID once at the survey's setting; the IDs that answered with a whole
// find-sized frame.
std::vector<std::string> askEachId(Link& link, Survey& survey, const std::vector<std::string>& ids,
                                   SurveyObserver& observer) {
    std::vector<std::string> answered;
    PortSession port(link);
    const LinkFailure opened = port.open(survey.comNo, survey.place.lineSetting);
    if (opened.failed()) {
        survey.tried = PortTry{survey.comNo, opened};
        survey.stopped = opened.error == LinkError::Stopped;
        return answered;
    }
    const int count = static_cast<int>(ids.size());
    for (int n = 0; n < count; ++n) {
        if (observer.stopRequested()) {
            survey.stopped = true;
            break;
        }
        const std::string& id = ids[static_cast<std::size_t>(n)];
        observer.askingId(n + 1, count, id);
        const Exchange exchange = link.send(cmd::answerCheck(id));
        if (replyHasLength(link, exchange, reply::AcFrameLength))
            answered.push_back(id);
        else if (garbled(exchange.error))
            survey.collidingIds.push_back(id);
        else if (exchange.error == LinkError::PortGone || exchange.error == LinkError::WriteFailed ||
                 exchange.error == LinkError::ConnectionClosed) {
            // The port went away under the survey: nothing more can be asked.
            survey.tried = PortTry{survey.comNo, link.lastFailure()};
            break;
        }
    }
    return answered;
}

}  // namespace

Survey surveyPort(Link& link, int comNo, const std::vector<std::string>& ids, int onlySetting,
                  SurveyObserver& observer) {
    Survey survey;
    survey.comNo = comNo;
    survey.tried.comNo = comNo;
    // The scan's stop also ends an open that waits on the network.
    const std::function<bool()> savedStopCheck = link.stopCheck();
    link.setStopCheck([&observer] { return observer.stopRequested(); });
    // One network connection for the whole survey: every setting and every
    // ID over it.
    const ConnectionHold hold(link);

    searchSetting(link, survey, onlySetting, observer);
    if (survey.find != FindAnswer::None && !survey.stopped) {
        survey.tried = PortTry{comNo, {}};
        std::vector<std::string> answered = askEachId(link, survey, ids, observer);
        // The controller that answered the find cleanly is listed whatever
        // the range, first, as it was found first.
        const bool findIdAnswered =
            std::find(answered.begin(), answered.end(), survey.findReplyId) != answered.end();
        if (survey.find == FindAnswer::Clean && !survey.findReplyId.empty() && !findIdAnswered)
            answered.insert(answered.begin(), survey.findReplyId);
        for (const std::string& id : answered) {
            if (survey.stopped || observer.stopRequested()) {
                survey.stopped = true;
                break;
            }
            observer.identifying(id);
            SurveyedController controller;
            controller.place = survey.place;
            controller.id = id;
            controller.inRange = std::find(ids.begin(), ids.end(), id) != ids.end();
            controller.identity = identifyController(link, survey.place, id);
            survey.controllers.push_back(std::move(controller));
        }
    }
    if (survey.stopped) {
        link.noteFailure(LinkError::Stopped);
        link.traceNote("survey stopped by the user");
    }
    link.setStopCheck(savedStopCheck);
    return survey;
}

}  // namespace ops
