// The survey of a shared line against the simulated controller on
// pseudo-terminals: several controllers on one line found by their IDs at a
// setting where their answers to the find collide, one alone found by the
// find's clean reply, a silent port, a stop. Each run is bounded: a range of
// a few IDs, and a search narrowed to one setting where the whole search is
// not what is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>

#include "ops/id_range.h"
#include "ops/survey.h"
#include "sim/sim_controller.h"
#include "transport/open_device.h"

namespace {

using Clock = std::chrono::steady_clock;

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/qxsurvey-test-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
    }
    ~TempDir() {
        std::error_code error;
        if (!path_.empty()) std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

sim::Identity controllerWithId(const std::string& id) {
    sim::Identity identity;
    identity.controllerId = id;
    identity.serial = "000900" + id;
    return identity;
}

// Simulated lines on COM numbers of the test's own, each a pseudo-terminal
// with one or more controllers, reached through a link whose opener knows them.
class Lines {
public:
    void add(int comNo, int settingIndex, const std::vector<std::string>& ids) {
        sim::Options options;
        static_cast<sim::Identity&>(options) = controllerWithId(ids.front());
        options.configDir = dir_.path();
        options.comNumber = comNo;
        options.settingIndex = settingIndex;
        options.makeLink = false;
        for (std::size_t k = 1; k < ids.size(); ++k) options.alsoOnLine.push_back(controllerWithId(ids[k]));
        auto controller = std::make_unique<sim::SimController>(options);
        ASSERT_TRUE(controller->start());
        controllers_[comNo] = std::move(controller);
    }
    Link& link() {
        link_.setOpener([this](int comNo, const std::string& line, const OpenWait& wait) {
            const auto found = controllers_.find(comNo);
            if (found == controllers_.end()) {
                OpenResult none;
                none.failure.error = LinkError::NoSuchPort;
                none.failure.comNo = comNo;
                return none;
            }
            return openDevice(found->second->slavePath(), line, wait);
        });
        return link_;
    }
    std::vector<std::string> payloads(int comNo) const { return controllers_.at(comNo)->payloads(); }
    sim::SimController& operator[](int comNo) { return *controllers_.at(comNo); }

private:
    TempDir dir_;
    std::map<int, std::unique_ptr<sim::SimController>> controllers_;
    Link link_;
};

class Recorder : public ops::SurveyObserver {
public:
    void searchingSetting(int, int settingNo) override { settings.push_back(settingNo); }
    void askingId(int idNo, int idCount, const std::string& id) override {
        asked.push_back(id);
        EXPECT_EQ(idNo, static_cast<int>(asked.size()));
        counts.push_back(idCount);
    }
    void identifying(const std::string& id) override { identified.push_back(id); }
    bool stopRequested() override { return stopAfterIds > 0 && static_cast<int>(asked.size()) >= stopAfterIds; }

    std::vector<int> settings;
    std::vector<std::string> asked;
    std::vector<int> counts;
    std::vector<std::string> identified;
    int stopAfterIds = 0;
};

std::vector<std::string> ids(const char* text) { return ops::parseIdRange(text).ids; }

std::vector<std::string> idsOf(const ops::Survey& survey) {
    std::vector<std::string> out;
    for (const auto& c : survey.controllers) out.push_back(c.id);
    return out;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Three controllers on one line at 9600,n,8,1: the find draws colliding
// bytes there and nothing clean at any other setting, so the IDs are asked
// at 9600,n,8,1 and the three found and identified, each with its own serial.
TEST(Survey, ControllersSharingALineAreFoundByTheirIds) {
    Lines lines;
    lines.add(4, 2, {"01", "02", "17"});
    Recorder observer;
    const auto start = Clock::now();
    const ops::Survey survey = ops::surveyPort(lines.link(), 4, ids("01-18"), -1, observer);
    EXPECT_LT(secondsSince(start), 30.0);

    EXPECT_EQ(survey.find, ops::FindAnswer::Colliding);
    EXPECT_FALSE(survey.stopped);
    EXPECT_EQ(survey.place.lineIndex, 2);
    EXPECT_EQ(survey.place.lineSetting, "9600,n,8,1");
    // Every setting was searched for a clean reply before the colliding one was taken.
    EXPECT_EQ(observer.settings, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(observer.asked, ids("01-18"));
    EXPECT_EQ(observer.counts.front(), 18);
    ASSERT_EQ(idsOf(survey), (std::vector<std::string>{"01", "02", "17"}));
    for (const auto& controller : survey.controllers) {
        SCOPED_TRACE(controller.id);
        EXPECT_TRUE(controller.inRange);
        EXPECT_EQ(controller.place.comNo, 4);
        EXPECT_EQ(controller.place.lineIndex, 2);
        EXPECT_TRUE(controller.identity.identified);
        EXPECT_EQ(controller.identity.serial, "000900" + controller.id);
        EXPECT_EQ(controller.identity.model, "QX530RM3");
        EXPECT_FALSE(controller.identity.clock.empty());
    }
    EXPECT_TRUE(survey.collidingIds.empty());
    // Each ID was asked once, by its own AC.
    const std::vector<std::string> sent = lines.payloads(4);
    for (const std::string& id : ids("01-18"))
        EXPECT_EQ(std::count(sent.begin(), sent.end(), id + "AC"), 1) << id;
}

// One controller alone answers the find cleanly at 19200,n,8,1: the search
// ends there, and its ID is listed though the range leaves it out.
TEST(Survey, CleanFindReplyIsListedOutsideTheRange) {
    Lines lines;
    lines.add(2, 4, {"07"});
    Recorder observer;
    const ops::Survey survey = ops::surveyPort(lines.link(), 2, ids("01-03"), -1, observer);

    EXPECT_EQ(survey.find, ops::FindAnswer::Clean);
    EXPECT_EQ(survey.findReplyId, "07");
    EXPECT_EQ(survey.place.lineIndex, 4);
    EXPECT_EQ(observer.settings, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(observer.asked, ids("01-03"));
    ASSERT_EQ(idsOf(survey), std::vector<std::string>{"07"});
    EXPECT_FALSE(survey.controllers[0].inRange);
    EXPECT_TRUE(survey.controllers[0].identity.identified);
    EXPECT_EQ(survey.controllers[0].identity.serial, "00090007");
}

// Bytes that make no valid frame at one setting, a clean reply at a later
// one: the clean reply wins, and the IDs are asked where it came.
TEST(Survey, CleanReplyIsPreferredToCollidingBytes) {
    Lines lines;
    lines.add(7, 2, {"03"});
    // The first two finds (both tries at 9600,n,8,1) come back with a bad CRC;
    // at 9600,e,8,1, the same speed, the reply is whole.
    lines[7].setBehaviour("AC", sim::Behaviour{sim::Fault::BadCrc, 0, 2});
    Recorder observer;
    const ops::Survey survey = ops::surveyPort(lines.link(), 7, ids("03"), -1, observer);

    EXPECT_EQ(survey.find, ops::FindAnswer::Clean);
    EXPECT_EQ(survey.place.lineIndex, 3);
    EXPECT_EQ(observer.settings, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(idsOf(survey), std::vector<std::string>{"03"});
    EXPECT_TRUE(survey.controllers[0].inRange);
}

// Two controllers with one ID: that ID's request collides and is named, the
// others answer as themselves.
TEST(Survey, AnIdHeldTwiceIsNamedAsColliding) {
    Lines lines;
    lines.add(3, 5, {"01", "09", "09"});
    Recorder observer;
    const ops::Survey survey = ops::surveyPort(lines.link(), 3, ids("08-10,01"), 5, observer);

    EXPECT_EQ(survey.find, ops::FindAnswer::Colliding);
    EXPECT_EQ(observer.settings, std::vector<int>{6});
    EXPECT_EQ(survey.collidingIds, std::vector<std::string>{"09"});
    EXPECT_EQ(idsOf(survey), std::vector<std::string>{"01"});
}

// Nothing answers: the port is reported as the scan reports it, and no ID is
// asked; a missing port is tried once.
TEST(Survey, SilentOrMissingPortIsReportedAsTheScanDoes) {
    Lines lines;
    lines.add(5, 5, {"01"});
    Recorder silent;
    const ops::Survey quiet = ops::surveyPort(lines.link(), 5, ids("01-99"), 0, silent);
    EXPECT_EQ(quiet.find, ops::FindAnswer::None);
    EXPECT_EQ(quiet.tried.comNo, 5);
    EXPECT_EQ(quiet.tried.failure.error, LinkError::NoReply);
    EXPECT_TRUE(silent.asked.empty());
    EXPECT_TRUE(quiet.controllers.empty());

    Recorder missing;
    const ops::Survey none = ops::surveyPort(lines.link(), 9, ids("01-99"), -1, missing);
    EXPECT_EQ(none.find, ops::FindAnswer::None);
    EXPECT_EQ(none.tried.failure.error, LinkError::NoSuchPort);
    EXPECT_EQ(missing.settings, std::vector<int>{1});
}

// A stop asked while the IDs are asked ends the survey at once: no further
// ID, nothing identified.
TEST(Survey, StopEndsItPromptly) {
    Lines lines;
    lines.add(6, 5, {"01", "02"});
    Recorder observer;
    observer.stopAfterIds = 3;
    const auto start = Clock::now();
    const ops::Survey survey = ops::surveyPort(lines.link(), 6, ids("01-99"), 5, observer);
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_TRUE(survey.stopped);
    EXPECT_EQ(observer.asked.size(), 3u);
    EXPECT_TRUE(observer.identified.empty());
    EXPECT_TRUE(survey.controllers.empty());
}
