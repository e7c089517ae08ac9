// Several places at once against simulated controllers on pseudo-terminals:
// each on its own thread and link, their reports and trace run on the thread
// that started them, every exchange of every place in the trace, whole and in
// its place's order. Plain C++, so that ThreadSanitizer judges all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "ctl/place_threads.h"
#include "link/line_settings.h"
#include "link/serial_port.h"
#include "link/trace_format.h"
#include "ops/sequences.h"
#include "sim/sim_controller.h"

namespace fs = std::filesystem;

namespace {

class NoStop final : public ops::FindObserver {};

// Simulated controllers on COM1..COMn, each at a line setting of its own.
class Controllers {
public:
    explicit Controllers(int count) {
        char pattern[] = "/tmp/qx530-places-XXXXXX";
        if (::mkdtemp(pattern)) folder_ = pattern;
        for (int i = 0; i < count; ++i) {
            sim::Options options;
            options.configDir = folder_.string();
            options.comNumber = i + 1;
            options.settingIndex = i % LineSettingsCount;
            options.controllerId = std::string("0") + static_cast<char>('1' + i % 9);
            sims.push_back(std::make_unique<sim::SimController>(options));
            started = sims.back()->start() && started;
        }
    }
    ~Controllers() {
        sims.clear();
        fs::remove_all(folder_);
    }
    Controllers(const Controllers&) = delete;
    Controllers& operator=(const Controllers&) = delete;

    // Place i opens its controller's pseudo-terminal, whatever COM number it is asked for.
    std::function<DeviceOpener(std::size_t)> openers() const {
        return [this](std::size_t index) -> DeviceOpener {
            const std::string path = sims[index]->slavePath();
            return [path](int, const std::string& line) { return PosixSerialPort::open(path, line); };
        };
    }
    static ops::Place placeOf(std::size_t index) {
        const int setting = static_cast<int>(index) % LineSettingsCount;
        return ops::Place{static_cast<int>(index) + 1, LineSettings[setting], setting};
    }

    std::vector<std::unique_ptr<sim::SimController>> sims;
    bool started = true;

private:
    fs::path folder_;
};

struct PlaceResult {
    bool found = false;
    std::string id;
    bool clockSet = false;
};

}  // namespace

TEST(PlaceThreads, EveryPlaceAtOnceWithItsWholeTraceOnTheStartingThread) {
    constexpr std::size_t Places = 8;
    Controllers controllers(Places);
    ASSERT_TRUE(controllers.started);

    const std::thread::id starter = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    std::vector<std::string> trace;                    // written by reports only
    std::map<std::size_t, PlaceResult> results;        // likewise
    PlaceWork work;
    work.count = Places;
    work.opener = controllers.openers();
    work.trace = [&](const TraceEvent& event) {
        if (std::this_thread::get_id() != starter) ++offThread;
        trace.push_back(formatTraceLine(event));
    };
    // The results reach the map through a report of their own.
    work.work = [&results, &offThread, starter](std::size_t index, Link& link, const Post& post) {
        const ops::Place place = Controllers::placeOf(index);
        NoStop observer;
        const ops::PlaceFind find = ops::findAtPlace(link, place, observer);
        PlaceResult result{find.found, find.controllerId, false};
        if (find.found) result.clockSet = ops::setDateTime(link, place, find.controllerId).success;
        post([&results, &offThread, starter, index, result] {
            if (std::this_thread::get_id() != starter) ++offThread;
            results[index] = result;
        });
    };
    runOnPlaces(work);

    EXPECT_EQ(offThread.load(), 0);
    ASSERT_EQ(results.size(), Places);
    for (std::size_t i = 0; i < Places; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(results[i].found);
        EXPECT_EQ(results[i].id, std::string("0") + static_cast<char>('1' + i % 9));
        EXPECT_TRUE(results[i].clockSet);

        // Every request the controller logged is in the trace as sent and
        // answered, between the place's open and its close, each line whole.
        const std::string com = "COM" + std::to_string(i + 1) + " " + Controllers::placeOf(i).lineSetting + " ";
        std::vector<std::string> own;
        for (const std::string& line : trace)
            if (line.find(com) != std::string::npos) own.push_back(line);
        const auto requests = controllers.sims[i]->payloads();
        std::size_t sent = 0, received = 0;
        for (const std::string& line : own) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
            EXPECT_EQ(line.find(" COM"), 11u) << line;   // the time column, then the place
            if (line.find(" sent ") != std::string::npos) {
                ASSERT_LT(sent, requests.size()) << line;
                EXPECT_NE(line.find(requests[sent]), std::string::npos) << line << " / " << requests[sent];
                ++sent;
            }
            if (line.find(" received ") != std::string::npos) ++received;
        }
        EXPECT_EQ(sent, requests.size());
        EXPECT_EQ(received, requests.size());
        ASSERT_FALSE(own.empty());
        EXPECT_NE(own.front().find(" open /"), std::string::npos) << own.front();
        EXPECT_NE(own.back().find(" close"), std::string::npos) << own.back();
    }
}

TEST(PlaceThreads, APlaceThatFailsLetsTheOthersEndThenSaysSo) {
    std::vector<std::size_t> reported;
    PlaceWork work;
    work.count = 5;
    // No port is opened: each place only reports, one of them fails first.
    work.work = [&reported](std::size_t index, Link&, const Post& post) {
        if (index == 2) throw std::runtime_error("place 2 failed");
        post([&reported, index] { reported.push_back(index); });
    };
    try {
        runOnPlaces(work);
        ADD_FAILURE() << "the failure of place 2 was not thrown";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "place 2 failed");
    }
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 3, 4}));

    work.count = 0;   // nothing to do ends at once
    runOnPlaces(work);
}
