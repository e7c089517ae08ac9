// The survey of one shared line by ID at a known line setting, against the
// simulated controller on a pseudo-terminal: three controllers on the line,
// IDs 01-99 asked once each. What the survey cannot go below is the fixed
// part of each ask: an unanswered one is the request's write pauses (31 ms)
// and the reply time (200 ms); an answered one is its pauses and the reply,
// which the simulated line hands over at once. The asks are timed from the
// first ID asked to the first controller identified. A few rounds, the
// median taken (the machine may be shared); each round's finds are checked.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "ops/id_range.h"
#include "ops/survey.h"
#include "ratio_report.h"
#include "sim/sim_controller.h"
#include "transport/open_device.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 3;
constexpr int ComNo = 4;
constexpr int Setting = 2;   // 9600,n,8,1
const std::vector<std::string> OnTheLine = {"07", "42", "93"};

// Times the asks: from the first ID asked to the first identification.
class AskTimer final : public ops::SurveyObserver {
public:
    void askingId(int idNo, int, const std::string&) override {
        if (idNo == 1) firstAsk = Clock::now();
        ++asked;
    }
    void identifying(const std::string&) override {
        if (!identifying_) asksEnded = Clock::now();
        identifying_ = true;
    }
    Clock::time_point firstAsk, asksEnded;
    int asked = 0;

private:
    bool identifying_ = false;
};

sim::Identity controllerWithId(const std::string& id) {
    sim::Identity identity;
    identity.controllerId = id;
    identity.serial = "000900" + id;
    return identity;
}

}  // namespace

int main() {
    BenchFolder folder;
    sim::Options options;
    static_cast<sim::Identity&>(options) = controllerWithId(OnTheLine.front());
    options.configDir = folder.folder();
    options.comNumber = ComNo;
    options.settingIndex = Setting;
    options.makeLink = false;
    options.logLimit = 1000;
    for (std::size_t k = 1; k < OnTheLine.size(); ++k) options.alsoOnLine.push_back(controllerWithId(OnTheLine[k]));
    sim::SimController line(options);
    if (!line.start()) {
        std::printf("survey: the simulated line did not start\n");
        return 1;
    }
    const std::vector<std::string> ids = ops::parseIdRange("01-99").ids;

    std::vector<double> asksMs;
    for (int round = 0; round < Rounds; ++round) {
        Link link;
        link.setOpener([&line](int, const std::string& setting, const OpenWait& wait) {
            return openDevice(line.slavePath(), setting, wait);
        });
        AskTimer timer;
        const ops::Survey survey = ops::surveyPort(link, ComNo, ids, Setting, timer);
        std::vector<std::string> found;
        for (const ops::SurveyedController& controller : survey.controllers)
            if (controller.identity.identified) found.push_back(controller.id);
        if (survey.stopped || timer.asked != static_cast<int>(ids.size()) || found != OnTheLine) {
            std::printf("survey: asked %d IDs, identified %zu controllers of %zu\n", timer.asked, found.size(),
                        OnTheLine.size());
            return 1;
        }
        asksMs.push_back(std::chrono::duration<double, std::milli>(timer.asksEnded - timer.firstAsk).count());
    }
    std::sort(asksMs.begin(), asksMs.end());

    const double answered = static_cast<double>(OnTheLine.size());
    const double fixedMs = (static_cast<double>(ids.size()) - answered) * (ExchangeFixedMs + 200) +
                           answered * ExchangeFixedMs;
    reportRatio("survey: 99 IDs at a known setting, 3 answering (median)", asksMs[asksMs.size() / 2] / fixedMs, 1.10,
                "x");
    reportAgainstFloor("survey: 99 IDs at a known setting, the asks (median)", asksMs[asksMs.size() / 2], fixedMs,
                       "ms");
    return 0;
}
