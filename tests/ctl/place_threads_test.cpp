// Several places at once, each on its own thread and link against a
// controller of its own: their reports and trace run on the thread that
// started them, every exchange of every place is in the trace, whole and in
// its place's order. The controllers answer in this process, so that a reply
// is there before the link reads it however slowly the threads are
// scheduled (ThreadSanitizer makes them many times slower). Ports where
// nothing answers are real pseudo-terminals: what is checked there does not
// depend on speed. Plain C++, so that ThreadSanitizer judges all of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/line_settings.h"
#include "ctl/place_threads.h"
#include "link/commands.h"
#include "link/frame.h"
#include "ops/sequences.h"
#include "sim/controller_model.h"
#include "sim/sim_controller.h"
#include "trace/trace_format.h"
#include "transport/serial_port.h"

namespace {

class NoStop final : public ops::FindObserver {};

// One controller and every request that reached it (on a shared line, the
// others' too). While the places run,
// only its place's thread touches it; the test looks once they have ended.
struct Controller {
    Controller(const sim::Identity& identity, int settingIndex) : model(identity, settingIndex) {}
    sim::ControllerModel model;
    std::vector<std::string> payloads;
};

// The controllers' end of a line as a byte device: a request frame
// (SOH .. CR) reaches every controller on the line as it is written, at the
// speed the port was opened with; the reply of each that takes it waits in
// the device for the link to read it.
class ControllerDevice final : public ByteDevice {
public:
    ControllerDevice(Controller& controller, int baud) : ControllerDevice(std::vector<Controller*>{&controller}, baud) {}
    ControllerDevice(std::vector<Controller*> line, int baud) : line_(std::move(line)), baud_(baud) {}

    bool write(const uint8_t* data, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            if (data[i] == SOH) request_.clear();
            request_.push_back(data[i]);
            if (data[i] == CR && request_.front() == SOH) answer();
        }
        return true;
    }
    // Nothing to read waits the millisecond a port would.
    int readByte(uint8_t& byte) override {
        if (reply_.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        }
        byte = reply_.front();
        reply_.pop_front();
        return 1;
    }

private:
    void answer() {
        sim::Request request = sim::requestOf(request_);
        request_.clear();
        request.baud = baud_;
        request.time = std::chrono::system_clock::now();
        for (Controller* controller : line_) {
            controller->payloads.push_back(request.payload);
            const sim::Answer answer = controller->model.answer(request);
            if (!answer.accepted) continue;
            const std::vector<uint8_t> frame = buildReplyFrame(answer.reply);
            reply_.insert(reply_.end(), frame.begin(), frame.end());
        }
    }

    std::vector<Controller*> line_;
    const int baud_;
    std::vector<uint8_t> request_;
    std::deque<uint8_t> reply_;
};

// Controllers on COM1..COMn, each at a line setting and with an ID of its own.
class Controllers {
public:
    explicit Controllers(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            sim::Identity identity;
            identity.controllerId = idOf(i);
            controllers_.push_back(std::make_unique<Controller>(identity, placeOf(i).lineIndex));
        }
    }

    // Place i reaches its own controller through a device named after it.
    std::function<DeviceOpener(std::size_t)> openers() {
        return [this](std::size_t index) -> DeviceOpener {
            return [controller = controllers_[index].get(), index](int, const std::string& line, const OpenWait&) {
                OpenResult result;
                const auto setting = parseLineSettings(line);
                result.device = std::make_unique<ControllerDevice>(*controller, setting ? setting->baud : 0);
                result.failure.device = deviceOf(index);
                return result;
            };
        };
    }
    Controller& operator[](std::size_t index) { return *controllers_[index]; }

    static ops::Place placeOf(std::size_t index) {
        const int setting = static_cast<int>(index) % LineSettingsCount;
        return ops::Place{static_cast<int>(index) + 1, LineSettings[setting], setting};
    }
    static std::string idOf(std::size_t index) { return std::string("0") + static_cast<char>('1' + index % 9); }
    static std::string deviceOf(std::size_t index) { return "/dev/controller" + std::to_string(index); }
    // The clock each place sets: its own minute, so that a clock set through
    // another place's link shows; half past it, so that the read-back is in
    // the same minute.
    static std::tm clockOf(std::size_t index) {
        std::tm time{};
        time.tm_year = 2031 - 1900;
        time.tm_mon = 4;
        time.tm_mday = 6;
        time.tm_hour = 7;
        time.tm_min = static_cast<int>(index);
        time.tm_sec = 30;
        time.tm_isdst = -1;
        return time;
    }

private:
    std::vector<std::unique_ptr<Controller>> controllers_;
};

struct PlaceResult {
    bool found = false;
    std::string id;
    bool clockSet = false;
};

// The clock digits the controller's next Read Clock reply carries.
std::string clockReadFrom(Controller& controller, const std::string& id, const std::string& lineSetting) {
    sim::Request request;
    request.payload = cmd::readClock(id);
    request.crcOk = true;
    request.baud = parseLineSettings(lineSetting)->baud;
    request.time = std::chrono::system_clock::now();
    const sim::Answer answer = controller.model.answer(request);
    return answer.accepted ? answer.reply.substr(4, 14) : std::string();
}

}  // namespace

TEST(PlaceThreads, EveryPlaceAtOnceWithItsWholeTraceOnTheStartingThread) {
    constexpr std::size_t Places = 8;
    Controllers controllers(Places);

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
        if (find.found)
            result.clockSet =
                ops::setDateTime(link, place, find.controllerId, [index] { return Controllers::clockOf(index); })
                    .success;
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
        EXPECT_EQ(results[i].id, Controllers::idOf(i));
        EXPECT_TRUE(results[i].clockSet);
        // The clock the controller keeps is the one its own place sent.
        EXPECT_EQ(clockReadFrom(controllers[i], Controllers::idOf(i), Controllers::placeOf(i).lineSetting).substr(0, 12),
                  cmd::clockDigits(Controllers::clockOf(i)).substr(0, 12));

        // Every request the controller took is in the trace as sent and
        // answered, between the place's open and its close, each line whole.
        const std::string com = "COM" + std::to_string(i + 1) + " " + Controllers::placeOf(i).lineSetting + " ";
        std::vector<std::string> own;
        for (const std::string& line : trace)
            if (line.find(com) != std::string::npos) own.push_back(line);
        const std::vector<std::string>& requests = controllers[i].payloads;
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
        EXPECT_NE(own.front().find(" open " + Controllers::deviceOf(i)), std::string::npos) << own.front();
        EXPECT_NE(own.back().find(" close"), std::string::npos) << own.back();
    }
}

// The scale of a building: 128 lines at once, each its own thread and link,
// the first 32 shared by two controllers that the line's thread works on one
// after another by their IDs, as a site's places on one port are. Every
// place's clock is set, every result arrives on the starting thread, and
// every request of a line is in the trace.
TEST(PlaceThreads, HundredTwentyEightLinesAtOnceSomeSharedEveryResultArrives) {
    constexpr std::size_t Lines = 128;
    constexpr std::size_t Shared = 32;
    struct LinePlaces {
        ops::Place place;
        std::vector<std::string> ids;
        std::vector<std::unique_ptr<Controller>> controllers;
    };
    std::vector<LinePlaces> lines(Lines);
    std::vector<std::pair<std::size_t, std::size_t>> places;   // (line, controller on it)
    for (std::size_t line = 0; line < Lines; ++line) {
        const int setting = static_cast<int>(line % LineSettingsCount);
        lines[line].place = ops::Place{static_cast<int>(line) + 1, LineSettings[setting], setting};
        for (std::size_t k = 0; k < (line < Shared ? 2u : 1u); ++k) {
            // Two digits, different for the two on a shared line.
            const std::size_t n = 1 + (line * 2 + k) % 99;
            const std::string id = std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
            sim::Identity identity;
            identity.controllerId = id;
            lines[line].ids.push_back(id);
            lines[line].controllers.push_back(std::make_unique<Controller>(identity, setting));
            places.emplace_back(line, k);
        }
    }
    // Each place its own hour and minute.
    const auto clockOf = [](std::size_t place) {
        std::tm time = Controllers::clockOf(0);
        time.tm_hour = static_cast<int>(place / 60);
        time.tm_min = static_cast<int>(place % 60);
        return time;
    };

    const std::thread::id starter = std::this_thread::get_id();
    std::atomic<int> offThread{0};
    std::map<int, std::size_t> sentOn;                   // by COM number; written by reports only
    std::map<std::pair<std::size_t, std::size_t>, bool> results;   // likewise
    PlaceWork work;
    work.count = Lines;
    work.opener = [&lines](std::size_t line) -> DeviceOpener {
        return [&lines, line](int, const std::string& setting, const OpenWait&) {
            std::vector<Controller*> onLine;
            for (const auto& controller : lines[line].controllers) onLine.push_back(controller.get());
            OpenResult result;
            result.device = std::make_unique<ControllerDevice>(onLine, parseLineSettings(setting)->baud);
            return result;
        };
    };
    work.trace = [&](const TraceEvent& event) {
        if (std::this_thread::get_id() != starter) ++offThread;
        if (event.kind == TraceEvent::Kind::Sent) ++sentOn[event.comNo];
    };
    work.work = [&](std::size_t line, Link& link, const Post& post) {
        for (std::size_t k = 0; k < lines[line].ids.size(); ++k) {
            const std::size_t place = static_cast<std::size_t>(
                std::find(places.begin(), places.end(), std::make_pair(line, k)) - places.begin());
            const bool set =
                ops::setDateTime(link, lines[line].place, lines[line].ids[k], [&clockOf, place] { return clockOf(place); })
                    .success;
            post([&results, &offThread, starter, line, k, set] {
                if (std::this_thread::get_id() != starter) ++offThread;
                results[{line, k}] = set;
            });
        }
    };
    runOnPlaces(work);

    EXPECT_EQ(offThread.load(), 0);
    ASSERT_EQ(results.size(), places.size());
    for (std::size_t place = 0; place < places.size(); ++place) {
        const auto [line, k] = places[place];
        SCOPED_TRACE("line " + std::to_string(line) + ", ID " + lines[line].ids[k]);
        EXPECT_TRUE((results[{line, k}]));
        // The clock a controller keeps is its own place's, not its neighbour's.
        EXPECT_EQ(clockReadFrom(*lines[line].controllers[k], lines[line].ids[k], lines[line].place.lineSetting)
                      .substr(0, 12),
                  cmd::clockDigits(clockOf(place)).substr(0, 12));
        // Every controller on a line hears every request sent on it.
        EXPECT_EQ(lines[line].controllers[k]->payloads.size(), sentOn[lines[line].place.comNo]);
    }
}

// Asks every place to stop once the starting thread has set the flag.
class StopFlag final : public ops::FindObserver {
public:
    explicit StopFlag(const std::atomic<bool>& stop) : stop_(stop) {}
    bool stopRequested() override { return stop_.load(); }

private:
    const std::atomic<bool>& stop_;
};

// discover's work: each place searches its own port through the line
// settings, on the serial-port code itself, where nothing answers. Once every
// place has sent a request, a stop from the starting thread ends them all
// after their current try, long before the 24 tries of a full search.
TEST(PlaceThreads, SilentPortsSearchedAtOnceAllEndOnOneStop) {
    constexpr std::size_t Places = 6;
    constexpr std::size_t FullSearch = std::size_t{2} * LineSettingsCount;
    std::vector<std::unique_ptr<sim::SimController>> silent;
    for (std::size_t i = 0; i < Places; ++i) {
        sim::Options options;
        options.makeLink = false;
        options.comNumber = static_cast<int>(i) + 1;
        silent.push_back(std::make_unique<sim::SimController>(options));
        ASSERT_TRUE(silent.back()->start());
        silent.back()->setBehaviour("AC", {sim::Fault::Silent, 0, -1});
    }

    std::atomic<bool> stop{false};
    std::map<int, std::size_t> sentAt;            // by COM number; written by reports only
    std::vector<std::string> trace;
    std::map<std::size_t, ops::PortFind> finds;
    PlaceWork work;
    work.count = Places;
    work.opener = [&silent](std::size_t index) -> DeviceOpener {
        return [path = silent[index]->slavePath()](int, const std::string& line, const OpenWait&) {
            return PosixSerialPort::open(path, line);
        };
    };
    work.trace = [&](const TraceEvent& event) {
        trace.push_back(formatTraceLine(event));
        if (event.kind == TraceEvent::Kind::Sent) ++sentAt[event.comNo];
        if (sentAt.size() == Places) stop = true;
    };
    work.work = [&finds, &stop](std::size_t index, Link& link, const Post& post) {
        StopFlag observer(stop);
        const ops::PortFind find = ops::findOnPort(link, static_cast<int>(index) + 1, -1, observer);
        post([&finds, index, find] { finds[index] = find; });
    };
    runOnPlaces(work);

    ASSERT_EQ(finds.size(), Places);
    for (std::size_t i = 0; i < Places; ++i) {
        SCOPED_TRACE(i);
        const int com = static_cast<int>(i) + 1;
        EXPECT_FALSE(finds[i].found);
        EXPECT_TRUE(finds[i].stopped);
        // Every request sent reached the line, and no other: the simulator's
        // thread may still be reading the last one.
        EXPECT_TRUE(silent[i]->waitForRequests(sentAt[com], std::chrono::seconds(30)));
        EXPECT_EQ(silent[i]->payloads().size(), sentAt[com]);
        EXPECT_GE(sentAt[com], 1u);
        EXPECT_LT(sentAt[com], FullSearch);
    }
    for (const std::string& line : trace) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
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
