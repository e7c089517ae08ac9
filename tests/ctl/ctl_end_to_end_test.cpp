// qx530ctl run as a script runs it, against simulated controllers on
// pseudo-terminals: every command, its JSON events, its exit statuses, the
// reasons of port problems, the watch's stop signals and the trace.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "ctl_process.h"
#include "link/commands.h"
#include "sim/sim_controller.h"

using namespace ctltest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) result.push_back(line);
    return result;
}

// Every line of the output as a JSON object; a line that is not one fails the test.
std::vector<QJsonObject> jsonObjects(const std::string& out) {
    std::vector<QJsonObject> objects;
    for (const std::string& line : lines(out)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_TRUE(document.isObject()) << "not a JSON object: " << line;
        EXPECT_TRUE(document.object().contains("event")) << line;
        objects.push_back(document.object());
    }
    return objects;
}

// True when each expected payload starts a logged payload, in this order.
::testing::AssertionResult sentInOrder(const std::vector<std::string>& payloads, const std::vector<std::string>& expected) {
    std::size_t next = 0;
    for (const std::string& payload : payloads)
        if (next < expected.size() && payload.rfind(expected[next], 0) == 0) ++next;
    if (next == expected.size()) return ::testing::AssertionSuccess();
    std::string sent;
    for (const std::string& payload : payloads) sent += payload + " ";
    return ::testing::AssertionFailure() << "missing \"" << expected[next] << "\" in order; sent: " << sent;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// flock(1) holding the device locked while its sleep runs, as another program
// would; returned once the lock is taken.
std::unique_ptr<Child> lockedByAnotherProgram(const std::string& device) {
    auto holder = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/flock", "--exclusive", device, "/bin/sleep", "60"},
        std::vector<std::string>{});
    for (int i = 0; i < 500; ++i) {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
        if (held) break;
        std::this_thread::sleep_for(10ms);
    }
    return holder;
}

const char* const SavedPlace =
    "\"ScanCommNo\"=dword:00000003\n\"ScanBaudRate\"=\"19200,e,8,1\"\n\"ScanBaudRateNo\"=dword:00000005\n";

class CtlEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qx530ctl-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home_ = pattern;
        configDir_ = home_ / "VELDO" / "QX530RM2Config";
        fs::create_directories(configDir_ / "ports");   // the map by hand: no real port is ever touched
    }
    void TearDown() override {
        sims_.clear();
        fs::remove_all(home_);
    }

    sim::SimController& addController(int com = 3, int setting = 5) {
        sim::Options options;
        options.configDir = configDir_.string();
        options.comNumber = com;
        options.settingIndex = setting;
        sims_.push_back(std::make_unique<sim::SimController>(options));
        EXPECT_TRUE(sims_.back()->start());
        return *sims_.back();
    }

    void writeSettings(const std::string& values) {
        std::ofstream(configDir_ / "settings.reg")
            << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config]\n" << values;
    }
    std::string settings() const { return readFile(configDir_ / "settings.reg"); }

    std::vector<std::string> command(const std::vector<std::string>& args) const { return argvOf(QX_CTL_PATH, args); }
    // The configuration and the data folder both in the test's own home.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        return homeEnvironment(home_.string(), extra);
    }
    Finished ctl(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const {
        return run(command(args), environment(env));
    }

    fs::path home_;
    fs::path configDir_;
    std::vector<std::unique_ptr<sim::SimController>> sims_;
};

}  // namespace

TEST_F(CtlEndToEnd, ScanFindsTheControllerSavesWhereAndIdentifiesIt) {
    addController(3, 7);   // 38400: answers at "38400,n,8,1", the first setting of that speed
    const Finished found = ctl({"scan"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_TRUE(contains(found.out, "Get Controller Info Ok. (COM : #3)")) << found.out;
    EXPECT_TRUE(contains(found.out, "model:    QX530RM3")) << found.out;
    EXPECT_TRUE(contains(found.out, "version:  03.20-01")) << found.out;
    EXPECT_TRUE(contains(found.out, "serial:   00012345")) << found.out;
    const std::string saved = settings();
    EXPECT_TRUE(contains(saved, "\"ScanCommNo\"=dword:00000003")) << saved;
    EXPECT_TRUE(contains(saved, "\"ScanBaudRateNo\"=dword:00000006")) << saved;
    EXPECT_TRUE(contains(saved, "\"ScanBaudRate\"=\"38400,n,8,1\"")) << saved;

    // Found again at once at the saved place, which a quick find leaves as it is.
    const Finished again = ctl({"scan", "--json"});
    EXPECT_EQ(again.status, 0) << again.err;
    const auto events = jsonObjects(again.out);
    ASSERT_EQ(events.size(), 1u) << again.out;
    const QJsonObject& scan = events.back();
    EXPECT_EQ(scan["event"].toString(), "scan");
    EXPECT_TRUE(scan["success"].toBool());
    EXPECT_EQ(scan["com"].toInt(), 3);
    EXPECT_EQ(scan["line"].toString(), "38400,n,8,1");
    EXPECT_EQ(scan["id"].toString(), "01");
    EXPECT_EQ(scan["model"].toString(), "QX530RM3");
    EXPECT_FALSE(scan["saved"].toBool());
    EXPECT_EQ(settings(), saved);
}

TEST_F(CtlEndToEnd, EveryCommandAtTheSavedPlaceAndNoSettingChanged) {
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    const std::string before = settings();
    std::tm leapDay{};
    leapDay.tm_year = 124;
    leapDay.tm_mon = 1;
    leapDay.tm_mday = 29;
    leapDay.tm_hour = 23;
    leapDay.tm_min = 59;
    leapDay.tm_sec = 58;
    struct Case {
        std::vector<std::string> args;
        const char* event;
        const char* message;
        std::vector<std::string> sent;   // payload beginnings, in order
        const char* alsoShown;
    };
    const Case cases[] = {
        {{"info"}, "info", "Get Controller Info Ok. (COM : #3)", {"00AC", "01DB", "01AS", "01AB"}, "clock:    "},
        {{"set-clock", "2024-02-29", "23:59:58"}, "set-clock", "Set Date Time Ok",
         {"00AC", "01AB", cmd::setClock("01", leapDay)}, "clock:    2024/02/29 23:59:58"},
        {{"set-clock"}, "set-clock", "Set Date Time Ok", {"00AC", "01AB", "01AA"}, "clock:    "},
        {{"alarm", "fire"}, "alarm", "Set Controller Alarm Test Ok", {"00AC", cmd::alarm("01", 3)}, "kind:     fire"},
        {{"card", "1234"}, "card", "Add Reader and Card Ok",
         {"00AC", cmd::addReader("01"), cmd::cardRecord("01", "1234")}, "card:     1234"},
        {{"send", "DB"}, "send", "Test Command Ok.", {"00AC", "01DB"},
         "reply:    <ETX>01DBQX530RM303.20-01<EOT>"},
        {{"factory-default"}, "factory-default", "Set Factory Default Ok",
         {"00AC", "01AA", cmd::addReader("01"), cmd::factoryIH("01"), cmd::endTest("01"), cmd::factoryHK("01"),
          cmd::setLineSetting("01", 5)},
         "Set Date Time Ok"},
        {{"line-setting", "38400,e,8,1"}, "line-setting", "Set Module BaudRate Ok",
         {"00AC", cmd::setLineSetting("01", 7)}, "now talks at 38400,e,8,1; run scan to save it"},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.event) + (json ? " --json" : ""));
            controller.setSettingIndex(5);
            controller.clearLog();
            std::vector<std::string> args = c.args;
            if (json) args.push_back("--json");
            const Finished done = ctl(args);
            EXPECT_EQ(done.status, 0) << done.out << done.err;
            EXPECT_TRUE(sentInOrder(controller.payloads(), c.sent));
            EXPECT_EQ(settings(), before);
            if (!json) {
                EXPECT_TRUE(contains(done.out, c.message)) << done.out;
                EXPECT_TRUE(contains(done.out, c.alsoShown)) << done.out;
                continue;
            }
            const auto events = jsonObjects(done.out);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back()["event"].toString().toStdString(), c.event);
            EXPECT_TRUE(events.back()["success"].toBool());
            EXPECT_EQ(events.back()["message"].toString().toStdString(), c.message);
            EXPECT_EQ(events.back()["com"].toInt(), 3);
        }
    }
    EXPECT_EQ(controller.settingIndex(), 7);   // the last case moved it

    // A device given by its path, at a line setting given by its text.
    controller.clearLog();
    const Finished direct = ctl({"--device", controller.slavePath(), "--line", "38400,e,8,1", "--json", "info"});
    EXPECT_EQ(direct.status, 0) << direct.err;
    const auto events = jsonObjects(direct.out);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0]["success"].toBool());
    EXPECT_EQ(events[0]["device"].toString().toStdString(), controller.slavePath());
    EXPECT_EQ(events[0]["line"].toString(), "38400,e,8,1");
    EXPECT_TRUE(sentInOrder(controller.payloads(), {"00AC", "01DB", "01AS", "01AB"}));
    EXPECT_EQ(settings(), before);
}

TEST_F(CtlEndToEnd, MessagesInTheStoredOrTheGivenLanguage) {
    addController();
    writeSettings(std::string(SavedPlace) + "\"LanguageFlag\"=\"ChineseBIG5\"\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--id", "01", "alarm", "1"}, "設定警報測試完成"},
        {{"--id", "01", "--language", "gb", "alarm", "1"}, "设定警报测试完成"},
        {{"--id", "01", "--language", "en", "alarm", "1"}, "Set Controller Alarm Test Ok"},
        // A message the language has no text for is shown in English.
        {{"--id", "01", "--language", "gb", "send", "DB"}, "Test Command Ok."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(lines(done.out).at(0), c.message);
    }
}

TEST_F(CtlEndToEnd, ControllerFailuresExitOneWithTheReason) {
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    struct Case {
        const char* name;
        const char* command;   // whose replies go wrong
        sim::Fault fault;
        std::vector<std::string> args;
        const char* message;
        const char* reason;
    };
    const Case cases[] = {
        {"silent controller", "AC", sim::Fault::Silent, {"info"}, "Controller Not Find", "COM3: no reply in time"},
        {"clock never read", "AB", sim::Fault::Silent, {"--id", "01", "set-clock"}, "Set Date Time Error",
         "no reply in time"},
        {"alarm with a bad CRC", "JF", sim::Fault::BadCrc, {"--id", "01", "alarm", "1"},
         "Set Controller Alarm Test Error", "bad CRC"},
        {"scan of one setting", "AC", sim::Fault::Silent, {"scan", "--line", "5"}, "Controller Not Find",
         "no controller answered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.clearBehaviours();
        controller.setBehaviour(c.command, {c.fault, 0, -1});
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 1) << done.out << done.err;
        EXPECT_TRUE(contains(done.out, c.message)) << done.out;
        EXPECT_TRUE(contains(done.err, c.reason)) << done.err;
    }
    // The scan lists what happened at every COM number it tried.
    controller.setBehaviour("AC", {sim::Fault::Silent, 0, -1});
    const Finished scan = ctl({"scan", "--line", "5", "--json"});
    const auto events = jsonObjects(scan.out);
    ASSERT_EQ(events.size(), 17u) << scan.out;
    EXPECT_EQ(events[0]["com"].toInt(), 1);
    EXPECT_EQ(events[0]["error"].toString(), "no-such-port");
    EXPECT_EQ(events[2]["com"].toInt(), 3);
    EXPECT_EQ(events[2]["error"].toString(), "no-reply");
    EXPECT_FALSE(events[16]["success"].toBool());
}

TEST_F(CtlEndToEnd, PortProblemsExitThreeWithTheirReason) {
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    const std::string device = controller.slavePath();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> reasons;
    };
    const std::vector<Case> missing = {
        {"no such COM port", {"--port", "5", "--id", "01", "info"}, {"COM5: no such port"}},
        {"no such device", {"--device", (home_ / "ttyGone").string(), "--id", "01", "alarm", "1"},
         {"ttyGone", "no such port"}},
        {"not a serial device", {"--device", "/dev/null", "--id", "01", "info"}, {"/dev/null", "not a serial device"}},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 3) << done.out << done.err;
        for (const std::string& reason : c.reasons) EXPECT_TRUE(contains(done.err, reason)) << done.err;
    }

    const auto holder = lockedByAnotherProgram(device);
    controller.clearLog();
    const std::vector<Case> held = {
        {"held COM port", {"--id", "01", "info"}, {"COM3 = " + device, "in use by "}},
        {"held device", {"--device", device, "--id", "01", "watch"}, {"in use by "}},
        {"scan finds only a held port", {"scan", "--line", "5"}, {"COM3", "in use by "}},
    };
    for (const Case& c : held) {
        SCOPED_TRACE(c.name);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 3) << done.out << done.err;
        for (const std::string& reason : c.reasons) EXPECT_TRUE(contains(done.err, reason)) << done.err;
        EXPECT_TRUE(contains(done.err, "flock") || contains(done.err, "sleep")) << done.err;
        EXPECT_TRUE(contains(done.err, device)) << done.err;
    }
    EXPECT_TRUE(controller.payloads().empty());
}

TEST_F(CtlEndToEnd, PermissionDeniedForAnotherUser) {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv";
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    const std::string device = controller.slavePath();
    ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
    // The configuration folder readable by the other user, the device not.
    for (fs::path folder = configDir_; folder != home_.parent_path(); folder = folder.parent_path())
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(configDir_ / "settings.reg", fs::perms::owner_read | fs::perms::owner_write |
                                                     fs::perms::others_read);
    const std::vector<std::string> asNobody{"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};

    std::vector<std::string> info = asNobody;
    for (const std::string& word : command({"--id", "01", "info"})) info.push_back(word);
    const Finished refused = run(info, environment());
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "COM3 = " + device)) << refused.err;
    EXPECT_TRUE(contains(refused.err, "permission denied")) << refused.err;

    std::vector<std::string> ports = asNobody;
    for (const std::string& word : command({"ports", "--json"})) ports.push_back(word);
    const Finished listed = run(ports, environment());
    EXPECT_EQ(listed.status, 0) << listed.err;
    bool seen = false;
    for (const QJsonObject& entry : jsonObjects(listed.out)) {
        if (entry["com"].toInt() != 3) continue;
        seen = true;
        EXPECT_EQ(entry["state"].toString(), "permission-denied");
        EXPECT_TRUE(entry["reason"].toString().contains("permission denied"));
    }
    EXPECT_TRUE(seen) << listed.out;
    EXPECT_TRUE(controller.payloads().empty());
}

TEST_F(CtlEndToEnd, UsageErrorsNameTheArgumentAndSendNothing) {
    sim::SimController& controller = addController();
    struct Case {
        std::vector<std::string> args;
        const char* mention;
    };
    const Case cases[] = {
        {{"--port", "0", "info"}, "--port"},
        {{"alarm", "smoke"}, "\"smoke\""},
        {{"reboot"}, "\"reboot\""},
        {{"--port", "3", "scan"}, "--port"},
        {{"info"}, "run scan first"},   // nothing saved, no place given
        {{"--port", "3", "--id", "01", "--trace=/proc/no/trace.log", "info"}, "--trace"},
        {{}, "no command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mention);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 2) << done.out << done.err;
        EXPECT_TRUE(contains(done.err, c.mention)) << done.err;
        EXPECT_TRUE(done.out.empty()) << done.out;
    }
    EXPECT_TRUE(controller.payloads().empty());
    EXPECT_FALSE(fs::exists(configDir_ / "settings.reg"));

    const Finished help = ctl({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: qx530ctl", 0), 0u) << help.out;
    const Finished version = ctl({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("qx530ctl ", 0), 0u) << version.out;
}

TEST_F(CtlEndToEnd, WatchReportsChangesAndEndsCleanlyOnEachStopSignal) {
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        controller.clearLog();
        controller.setInputs("0000");
        controller.queuePollRecords({"1-20240101123456-0007-00042"});
        Child watch(command({"--id", "01", "watch", "--outputs", "1010"}), environment());
        ASSERT_TRUE(controller.waitForRequests(8, 10s));
        controller.setInputs("1010");
        ASSERT_TRUE(controller.waitForRequests(20, 10s));
        watch.signal(signal);
        const Finished done = watch.wait();
        EXPECT_EQ(done.status, 0) << done.out << done.err;
        EXPECT_TRUE(contains(done.out, "  inputs 0000\n")) << done.out;
        EXPECT_TRUE(contains(done.out, "  inputs 1010\n")) << done.out;
        EXPECT_TRUE(contains(done.out, "record 1-20240101123456-0007-00042")) << done.out;
        EXPECT_TRUE(contains(done.out, std::string("watch ended by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM")))
            << done.out;
        const auto sent = controller.payloads();
        EXPECT_TRUE(sentInOrder(sent, {cmd::pollOutput("01", 1), cmd::pollOutput("01", 3), cmd::poll("01"),
                                       cmd::recordAck("01")}));
        EXPECT_EQ(std::count(sent.begin(), sent.end(), cmd::pollOutput("01", 2)), 0);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), cmd::endTest("01"));   // the outputs stopped
    }
}

TEST_F(CtlEndToEnd, WatchForSomeSecondsAndAWatchThatFails) {
    sim::SimController& controller = addController();
    writeSettings(SavedPlace);
    const auto start = std::chrono::steady_clock::now();
    const Finished timed = ctl({"--json", "--id", "01", "watch", "--seconds", "1"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(timed.status, 0) << timed.err;
    const auto events = jsonObjects(timed.out);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front()["event"].toString(), "inputs");
    EXPECT_EQ(events.back()["event"].toString(), "watch");
    EXPECT_EQ(events.back()["ended"].toString(), "time");

    // With the link's 32-bit millisecond counter started half a second before
    // it wraps, the watch still runs its one second, no less and no more.
    const auto beforeWrap = std::chrono::steady_clock::now();
    const fs::path traceFile = home_ / "wrap.log";
    const Finished wrapped = ctl({"--json", "--trace=" + traceFile.string(), "--id", "01", "watch", "--seconds", "1"},
                                 {"QX530_LINK_CLOCK_START=4294966796"});
    const auto took = std::chrono::steady_clock::now() - beforeWrap;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(wrapped.status, 0) << wrapped.err;
    ASSERT_FALSE(jsonObjects(wrapped.out).empty());
    EXPECT_EQ(jsonObjects(wrapped.out).back()["ended"].toString(), "time");
    const std::string traced = readFile(traceFile);
    EXPECT_TRUE(contains(traced, "link time 4294966.")) << "the clock did not start where asked";
    EXPECT_TRUE(contains(traced, "\n      0.")) << "no exchange traced after the wrap";

    controller.clearLog();
    controller.setBehaviour("PJ", {sim::Fault::Silent, 0, -1});
    const Finished failed = ctl({"--id", "01", "watch"});
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_TRUE(contains(failed.err, "no reply in time")) << failed.err;
    EXPECT_TRUE(contains(failed.out, "watch failed")) << failed.out;
    ASSERT_FALSE(controller.payloads().empty());
    EXPECT_EQ(controller.payloads().back(), cmd::endTest("01"));
}

TEST_F(CtlEndToEnd, AutoTestRunsItsStepsThenWatches) {
    sim::SimController& controller = addController();
    writeSettings(std::string(SavedPlace) + "\"ScanCardID\"=\"12345678\"\n");
    const Finished done = ctl({"auto-test", "--seconds", "1"});
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_TRUE(contains(done.out, "Set Date Time Ok\n")) << done.out;
    EXPECT_TRUE(contains(done.out, "Add Reader and Card Ok\n")) << done.out;
    EXPECT_TRUE(contains(done.out, "auto-test ended after 1 s")) << done.out;
    const auto sent = controller.payloads();
    EXPECT_TRUE(sentInOrder(sent, {"00AC", "01AA", cmd::cardRecord("01", "12345678"), cmd::autoTestOutput("01", 1),
                                   cmd::autoTestOutput("01", 2), cmd::alarm("01", 1), cmd::alarm("01", 0),
                                   cmd::endTest("01"), cmd::poll("01"), cmd::endTest("01")}));
}

TEST_F(CtlEndToEnd, TraceOfAScanShowsEveryFindTryWithItsOutcome) {
    sim::SimController& controller = addController(3, 9);   // 57600: answers from "57600,n,8,1" (index 8) on
    const fs::path file = home_ / "traces" / "scan.log";
    const Finished done = ctl({"scan", "--trace=" + file.string()}, {"QT_LOGGING_RULES=qx530.link=true"});
    EXPECT_EQ(done.status, 0) << done.err;

    const auto traced = lines(readFile(file));
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced[0].rfind("# qx530ctl ", 0), 0u) << traced[0];
    int finds = 0, noReply = 0, answered = 0;
    for (std::size_t i = 0; i < traced.size(); ++i) {
        if (!contains(traced[i], " sent ") || !contains(traced[i], "<SOH>00AC<STX>")) continue;
        ++finds;
        ASSERT_LT(i + 1, traced.size());
        EXPECT_TRUE(contains(traced[i + 1], " received ")) << traced[i + 1];
        noReply += contains(traced[i + 1], ": no reply") ? 1 : 0;
        answered += contains(traced[i + 1], ": answered") ? 1 : 0;
    }
    // COM1 and COM2 do not exist; COM3 stays silent for two tries at each of
    // the eight settings below 57600 and answers at index 8.
    const auto sent = controller.payloads();
    EXPECT_EQ(finds, std::count(sent.begin(), sent.end(), std::string("00AC")));
    EXPECT_GE(finds, 17);
    EXPECT_EQ(noReply, finds - 1);
    EXPECT_EQ(answered, 1);
    int missing = 0;
    for (const std::string& line : traced) missing += contains(line, "open failed (no such port)") ? 1 : 0;
    EXPECT_EQ(missing, 2);
    // The same lines in the logging category, enabled by the rules.
    int categoryFinds = 0;
    for (const std::string& line : lines(done.err))
        categoryFinds += line.rfind("qx530.link: ", 0) == 0 && contains(line, "<SOH>00AC<STX>") ? 1 : 0;
    EXPECT_EQ(categoryFinds, finds) << done.err;
}

TEST_F(CtlEndToEnd, PortsListsEveryComNumberWithItsState) {
    // An empty machine besides the map by hand: no device of this one is looked at.
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    sim::SimController& controller = addController();
    sim::SimController& busy = addController(5);
    fs::create_symlink(home_ / "unplugged", configDir_ / "ports" / "COM4");
    const auto holder = lockedByAnotherProgram(busy.slavePath());

    const Finished text = ctl({"ports"}, env);
    EXPECT_EQ(text.status, 0) << text.err;
    const auto shown = lines(text.out);
    ASSERT_EQ(shown.size(), 4u) << text.out;
    EXPECT_TRUE(contains(shown[0], "by hand")) << shown[0];
    EXPECT_EQ(shown[1], "COM3 = " + controller.slavePath() + ": ready");
    EXPECT_EQ(shown[2], "COM4 = " + (home_ / "unplugged").string() + ": missing (not plugged in)");
    EXPECT_EQ(shown[3], "COM5 = " + busy.slavePath() + ": in use by another program");

    // The list in either Chinese: every word the language's, the paths as they are.
    const struct {
        const char* language;
        const char* map;
        const char* held;
    } chinese[] = {
        {"gb", "串口号由手动指定：", "：正被其他程序使用"},
        {"big5", "串口號由手動指定：", "：正被其他程式使用"},
    };
    for (const auto& c : chinese) {
        const Finished listed = ctl({"--language", c.language, "ports"}, env);
        const auto said = lines(listed.out);
        ASSERT_EQ(said.size(), 4u) << listed.out;
        EXPECT_TRUE(contains(said[0], c.map)) << said[0];
        EXPECT_EQ(said[2], "COM4 = " + (home_ / "unplugged").string() + "：不存在（未插上）");
        EXPECT_EQ(said[3], "COM5 = " + busy.slavePath() + c.held);
    }

    const auto events = jsonObjects(ctl({"ports", "--json"}, env).out);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["event"].toString(), "map");
    EXPECT_TRUE(events[0]["manual"].toBool());
    const char* const states[] = {"ready", "missing", "in-use"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i + 1]["event"].toString(), "port");
        EXPECT_EQ(events[i + 1]["com"].toInt(), 3 + i);
        EXPECT_EQ(events[i + 1]["state"].toString(), states[i]);
    }
    EXPECT_EQ(events[1]["device"].toString().toStdString(), controller.slavePath());
    EXPECT_TRUE(controller.payloads().empty());
}

// What is wrong with com-numbers and network-ports, in the language asked: no
// English word besides the file, the user's own lines and the names written
// as they are; for scripts a stable name for each kind.
TEST_F(CtlEndToEnd, PortsTellTheFilesProblemsInTheLanguageAsked) {
    fs::remove_all(configDir_ / "ports");   // the automatic map reads com-numbers
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    const std::vector<std::string> badLines = {"COM3 rfc2217://host", "bogus line"};
    std::ofstream(configDir_ / "network-ports") << badLines[0] << "\n" << badLines[1] << "\n";
    const auto ports = [&](const std::vector<std::string>& args) {
        std::ofstream(configDir_ / "com-numbers") << "not COM numbers\n";
        Finished done = ctl(args, env);
        EXPECT_EQ(done.status, 0) << done.err;
        return done;
    };

    const auto english = lines(ports({"ports"}).err);
    ASSERT_EQ(english.size(), 3u);
    EXPECT_TRUE(contains(english[0], "kept as " + (configDir_ / "com-numbers.bad").string())) << english[0];
    EXPECT_TRUE(contains(english[2], "line 2 (bogus line): does not start with COM1 .. COM16")) << english[2];

    for (const char* language : {"gb", "big5"}) {
        const auto said = lines(ports({"--language", language, "ports"}).err);
        ASSERT_EQ(said.size(), 3u);
        for (std::string line : said) {
            SCOPED_TRACE(line);
            const std::string facts[] = {"qx530ctl: ", (configDir_ / "com-numbers.bad").string(),
                                         (configDir_ / "com-numbers").string(), (configDir_ / "network-ports").string(),
                                         badLines[0], badLines[1], "rfc2217://host", "rfc2217://"};
            for (const std::string& fact : facts)
                for (std::size_t at = line.find(fact); at != std::string::npos; at = line.find(fact))
                    line.erase(at, fact.size());
            EXPECT_EQ(std::count_if(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; }), 0);
        }
    }

    const auto events = jsonObjects(ports({"--language", "gb", "--json", "ports"}).out);
    std::vector<std::string> problems;
    for (const QJsonObject& event : events)
        if (event["event"].toString() == "file-problem") problems.push_back(event["problem"].toString().toStdString());
    EXPECT_EQ(problems, (std::vector<std::string>{"com-numbers-damaged", "bad-url", "no-com-number"}));
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[2]["urlProblem"].toString(), "no-port-after-host");
    EXPECT_EQ(events[2]["line"].toInt(), 1);
}

TEST_F(CtlEndToEnd, PortsAddAndRemoveEditTheLineOfTheirComNumberAlone) {
    const fs::path file = configDir_ / "network-ports";
    const auto run = [&](const std::vector<std::string>& args, int status) {
        Finished done = ctl(args);
        EXPECT_EQ(done.status, status) << done.out << done.err;
        return done;
    };

    // No file yet: the first add writes it.
    EXPECT_EQ(run({"ports", "add", "COM5", "rfc2217://127.0.0.1:7000"}, 0).out, "COM5 = rfc2217://127.0.0.1:7000\n");
    EXPECT_EQ(readFile(file), "COM5 rfc2217://127.0.0.1:7000\n");

    // The user's own file: comments, a line that cannot be read, a CRLF line
    // and no line break at the end all stay as written.
    const std::string mine = "# device server in the hall\r\n"
                             "COM3 socket://127.0.0.1:4001\n"
                             "\n"
                             "COM9 telnet://127.0.0.1:23\n"
                             "  COM5\trfc2217://127.0.0.1:7000  \n"
                             "COM12 rfc2217://[::1]:7002";
    std::ofstream(file, std::ios::binary) << mine;
    const Finished replaced = run({"ports", "add", "com5", "socket://127.0.0.1:7001"}, 0);
    EXPECT_TRUE(contains(replaced.out, "COM5 = socket://127.0.0.1:7001 (was rfc2217://127.0.0.1:7000)")) << replaced.out;
    std::string expected = "# device server in the hall\r\nCOM3 socket://127.0.0.1:4001\n\nCOM9 telnet://127.0.0.1:23\n"
                           "COM5 socket://127.0.0.1:7001\nCOM12 rfc2217://[::1]:7002\n";
    EXPECT_EQ(readFile(file), expected);

    run({"ports", "add", "COM7", "rfc2217://127.0.0.1:7003"}, 0);
    expected += "COM7 rfc2217://127.0.0.1:7003\n";
    EXPECT_EQ(readFile(file), expected);

    // The same URL again and a number without a line: the file is not written at all.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const auto before = inode();
    EXPECT_TRUE(contains(run({"ports", "add", "COM7", "rfc2217://127.0.0.1:7003"}, 0).out, "nothing changed"));
    EXPECT_TRUE(contains(run({"ports", "remove", "COM4"}, 0).out, "nothing changed"));
    EXPECT_EQ(inode(), before);

    const auto removed = jsonObjects(run({"--json", "ports", "remove", "COM3"}, 0).out);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]["event"].toString(), "network-port-removed");
    EXPECT_EQ(removed[0]["com"].toInt(), 3);
    EXPECT_EQ(removed[0]["previous"].toString(), "socket://127.0.0.1:4001");
    EXPECT_TRUE(removed[0]["changed"].toBool());
    expected.erase(expected.find("COM3 socket://127.0.0.1:4001\n"), 29);
    EXPECT_EQ(readFile(file), expected);

    // A usage error leaves the file alone; so does one that cannot be written.
    const Finished usage = run({"ports", "add", "COM17", "rfc2217://127.0.0.1:7000"}, 2);
    EXPECT_TRUE(contains(usage.err, "\"COM17\"")) << usage.err;
    EXPECT_EQ(readFile(file), expected);
    for (const fs::directory_entry& entry : fs::directory_iterator(configDir_))
        EXPECT_TRUE(entry.path().filename() == "network-ports" || entry.path().filename() == "ports") << entry.path();

    fs::remove(file);
    fs::create_directory(file);   // where the file should be, a folder: it can be neither read nor replaced
    for (const auto& args : {std::vector<std::string>{"ports", "add", "COM5", "rfc2217://127.0.0.1:7000"},
                             std::vector<std::string>{"ports", "remove", "COM5"}}) {
        const Finished failed = run(args, 3);
        EXPECT_TRUE(contains(failed.err, "COM5 not changed")) << failed.err;
        EXPECT_TRUE(contains(failed.err, "network-ports")) << failed.err;
        EXPECT_TRUE(failed.out.empty()) << failed.out;
    }
}

TEST_F(CtlEndToEnd, SeveralPlacesAtOnceEachRunsToItsEnd) {
    sim::SimController& three = addController(3, 5);
    sim::SimController& four = addController(4, 7);
    sim::SimController& five = addController(5, 5);
    five.setBehaviour("AC", {sim::Fault::Silent, 0, -1});
    const fs::path file = home_ / "several.log";
    const Finished done =
        ctl({"--port", "3,4@38400,e,8,1", "--port", "5", "--line", "5", "set-clock", "2024-02-29", "23:59:58", "--json",
             "--trace=" + file.string()});
    // The silent one makes the run fail; the others set their clocks all the same.
    EXPECT_EQ(done.status, 1) << done.out << done.err;
    for (sim::SimController* set : {&three, &four})
        EXPECT_TRUE(sentInOrder(set->payloads(), {"00AC", "01AB", cmd::setClock("01", [] {
                                                      std::tm t{};
                                                      t.tm_year = 124, t.tm_mon = 1, t.tm_mday = 29;
                                                      t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 58;
                                                      return t;
                                                  }())}));
    std::map<int, QJsonObject> byPort;
    for (const QJsonObject& event : jsonObjects(done.out)) byPort[event["com"].toInt()] = event;
    ASSERT_EQ(byPort.size(), 3u) << done.out;
    EXPECT_TRUE(byPort[3]["success"].toBool());
    EXPECT_EQ(byPort[4]["line"].toString(), "38400,e,8,1");
    EXPECT_TRUE(byPort[4]["success"].toBool());
    EXPECT_FALSE(byPort[5]["success"].toBool());
    EXPECT_EQ(byPort[5]["error"].toString(), "no-reply");
    EXPECT_TRUE(contains(done.err, "COM5: ")) << done.err;
    EXPECT_FALSE(fs::exists(configDir_ / "settings.reg"));   // nothing saved

    // Every line of the trace whole, every request of every place in it.
    const auto traced = lines(readFile(file));
    ASSERT_FALSE(traced.empty());
    for (std::size_t i = 1; i < traced.size(); ++i) EXPECT_EQ(traced[i].find(" COM"), 11u) << traced[i];
    for (const auto& [comNo, sim] : {std::pair{3, &three}, std::pair{4, &four}, std::pair{5, &five}}) {
        const std::string com = " COM" + std::to_string(comNo) + " ";
        int sent = 0;
        for (const std::string& line : traced) sent += contains(line, com) && contains(line, " sent ") ? 1 : 0;
        EXPECT_EQ(static_cast<std::size_t>(sent), sim->payloads().size()) << com;
    }

    // For people: one line per place, prefixed by it.
    five.clearBehaviours();
    const Finished text = ctl({"--port", "3,5", "info"});
    EXPECT_EQ(text.status, 0) << text.err;
    const auto shown = lines(text.out);
    ASSERT_EQ(shown.size(), 2u) << text.out;
    for (const std::string& line : shown)
        EXPECT_TRUE(line.rfind("COM3: Get Controller Info Ok", 0) == 0 || line.rfind("COM5: Get Controller Info Ok", 0) == 0)
            << line;
    EXPECT_TRUE(contains(text.out, "model: QX530RM3")) << text.out;
}

TEST_F(CtlEndToEnd, DiscoverFindsEveryControllerAtOnceAndSaysWhyNotElsewhere) {
    addController(2, 5);
    addController(6, 9);   // 57600: answers from "57600,n,8,1" (index 8)
    sim::SimController& silent = addController(9, 5);
    silent.setBehaviour("AC", {sim::Fault::Silent, 0, -1});

    const Finished found = ctl({"discover", "--json"});
    EXPECT_EQ(found.status, 0) << found.err;
    std::map<int, QJsonObject> controllers, ports;
    QJsonObject summary;
    for (const QJsonObject& event : jsonObjects(found.out)) {
        if (event["event"].toString() == "controller") controllers[event["com"].toInt()] = event;
        else if (event["event"].toString() == "port") ports[event["com"].toInt()] = event;
        else summary = event;
    }
    ASSERT_EQ(controllers.size(), 2u) << found.out;
    EXPECT_EQ(controllers[2]["line"].toString(), "19200,n,8,1");   // the first of that speed
    EXPECT_EQ(controllers[6]["line"].toString(), "57600,n,8,1");
    EXPECT_EQ(controllers[6]["id"].toString(), "01");
    EXPECT_EQ(controllers[6]["model"].toString(), "QX530RM3");
    EXPECT_EQ(controllers[6]["serial"].toString(), "00012345");
    EXPECT_TRUE(controllers[6]["identified"].toBool());
    EXPECT_EQ(controllers[2]["device"].toString().toStdString(), fs::read_symlink(configDir_ / "ports" / "COM2").string());
    ASSERT_EQ(ports.size(), 14u) << found.out;
    EXPECT_EQ(ports[9]["error"].toString(), "no-reply");
    EXPECT_EQ(ports[1]["error"].toString(), "no-such-port");
    EXPECT_EQ(summary["event"].toString(), "discover");
    EXPECT_EQ(summary["found"].toInt(), 2);
    // Every setting tried at the silent port, twice each; nothing saved.
    EXPECT_EQ(silent.payloads().size(), 24u);
    EXPECT_FALSE(fs::exists(configDir_ / "settings.reg"));

    // For people: a table, then why the others gave nothing. One setting
    // only, where no controller answers: exit 1.
    const Finished none = ctl({"discover", "--line", "0"});
    EXPECT_EQ(none.status, 1) << none.out << none.err;
    EXPECT_TRUE(contains(none.out, "0 controllers found")) << none.out;
    EXPECT_TRUE(contains(none.out, "COM9")) << none.out;
}

TEST_F(CtlEndToEnd, DiscoverWithoutAPortToOpenAndStoppedBySignal) {
    const Finished nothing = ctl({"discover"});
    EXPECT_EQ(nothing.status, 3) << nothing.out << nothing.err;
    EXPECT_TRUE(contains(nothing.err, "no serial port")) << nothing.err;

    for (int com : {1, 2, 3}) addController(com, 5).setBehaviour("AC", {sim::Fault::Silent, 0, -1});
    Child child(command({"discover", "--json"}), environment());
    ASSERT_TRUE(sims_[0]->waitForRequests(2, 10s));
    child.signal(SIGINT);
    const Finished stopped = child.wait();
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    // Each port stopped after the try under way, far from its 24 tries.
    for (const auto& sim : sims_) EXPECT_LT(sim->payloads().size(), 12u);
    const auto events = jsonObjects(stopped.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"].toString(), "discover");
    EXPECT_EQ(events.back()["error"].toString(), "stopped");
    EXPECT_TRUE(contains(stopped.err, "discover stopped by SIGINT")) << stopped.err;
}
