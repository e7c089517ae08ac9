// qx530ctl run as a script runs it, against simulated controllers on
// pseudo-terminals: every command, its JSON events, its exit statuses, the
// reasons of port problems, the watch's stop signals and the trace.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "../network/one_at_a_time_server.h"
#include "ctl_process.h"
#include "link/commands.h"
#include "sim/sim_controller.h"
#include "site/site_file.h"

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
        // Valid UTF-8 reads back byte for byte; Qt would quietly replace what is not.
        EXPECT_EQ(QString::fromUtf8(line.data(), qsizetype(line.size())).toUtf8().toStdString(), line)
            << "not UTF-8: " << line;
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

// A serial line that never falls quiet for long: a pseudo-terminal at COM n
// of the map whose far end sends one byte every `everyMs` and reads (and
// counts) what the program writes.
class TricklingLine {
public:
    TricklingLine(const fs::path& configDir, int com, int everyMs) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        char name[128] = {};
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0)
            return;
        termios tio{};
        if (::tcgetattr(master_, &tio) == 0) {
            ::cfmakeraw(&tio);
            (void)::tcsetattr(master_, TCSANOW, &tio);
        }
        // Held open so that the line stays up between the program's opens.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        fs::create_symlink(name, configDir / "ports" / ("COM" + std::to_string(com)));
        thread_ = std::thread([this, everyMs] {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
                (void)::write(master_, "5", 1);
                char drain[256];
                for (ssize_t n; (n = ::read(master_, drain, sizeof drain)) > 0;) written_ += static_cast<int>(n);
            }
        });
    }
    ~TricklingLine() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    TricklingLine(const TricklingLine&) = delete;
    TricklingLine& operator=(const TricklingLine&) = delete;
    bool ready() const { return slave_ >= 0; }
    int written() const { return written_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::thread thread_;
};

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

    // linked: a ports/COMn link to it; else a line that only a device server reaches.
    sim::SimController& addController(int com = 3, int setting = 5, bool linked = true) {
        sim::Options options;
        options.configDir = configDir_.string();
        options.comNumber = com;
        options.settingIndex = setting;
        options.makeLink = linked;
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

// qx530ctl's own lines around the messages, in the language asked: the
// labels under an outcome and how a watch ended.
TEST_F(CtlEndToEnd, OwnLinesInTheLanguageAsked) {
    addController();
    writeSettings(SavedPlace);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;       // each on some line of the output
        std::vector<std::string> notSaid;    // the English of the same lines
    };
    const Case cases[] = {
        {{"--id", "01", "--language", "gb", "info"},
         {"  端口：", "  型号：", "  版本：", "  序列号：", "  时钟："},
         {"port:", "model:", "version:", "serial:", "clock:"}},
        {{"--id", "01", "--language", "big5", "watch", "--seconds", "1"},
         {"watch 在 1 秒後結束；輸出已停止"},
         {"ended", "outputs stopped"}},
        {{"--id", "01", "--language", "en", "info"}, {"  model:    "}, {"型号"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 0) << done.err;
        for (const std::string& text : c.said) EXPECT_NE(done.out.find(text), std::string::npos) << text << "\n" << done.out;
        for (const std::string& text : c.notSaid) EXPECT_EQ(done.out.find(text), std::string::npos) << text << "\n" << done.out;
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
         {"ttyGone: no such device", "check the name"}},
        {"not a serial device", {"--device", "/dev/null", "--id", "01", "info"}, {"/dev/null", "not a serial device"}},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 3) << done.out << done.err;
        for (const std::string& reason : c.reasons) EXPECT_TRUE(contains(done.err, reason)) << done.err;
        // A path was given: no word of a COM number it never had.
        if (std::string(c.name) == "no such device") {
            EXPECT_FALSE(contains(done.err, "COM number")) << done.err;
        }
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

// A usage error in the language asked, wherever --language stands on the
// line, else in the stored one; refused as in English, with status 2.
TEST_F(CtlEndToEnd, UsageErrorsInTheLanguageAskedOrStored) {
    writeSettings("\"LanguageFlag\"=\"ChineseBIG5\"\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> said;   // each a whole line of standard error
    };
    const Case cases[] = {
        {"asked first",
         {"--language", "gb", "info", "--outputs", "1"},
         {"qx530ctl: --outputs：应为 DO1 到 DO4 的四位数字，每位为 0 或 1，例如 1010，却给出了 \"1\"",
          "请运行 'qx530ctl --help' 查看更多信息。"}},
        {"asked after the option at fault, where the parse stopped",
         {"info", "--outputs", "1", "--language=gb"},
         {"qx530ctl: --outputs：应为 DO1 到 DO4 的四位数字，每位为 0 或 1，例如 1010，却给出了 \"1\""}},
        {"stored",
         {"info", "--outputs", "1"},
         {"qx530ctl: --outputs：應為 DO1 到 DO4 的四位數字，每位為 0 或 1，例如 1010，卻給出了 \"1\"",
          "請執行 'qx530ctl --help' 檢視更多資訊。"}},
        {"English asked over the stored one",
         {"--language", "en", "info", "--outputs", "1"},
         {"qx530ctl: --outputs: expected four digits 0 or 1 for DO1 to DO4, e.g. 1010, got \"1\"",
          "Try 'qx530ctl --help' for more information."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 2) << done.err;
        EXPECT_TRUE(done.out.empty()) << done.out;
        const std::vector<std::string> said = lines(done.err);
        for (const std::string& line : c.said)
            EXPECT_NE(std::find(said.begin(), said.end(), line), said.end()) << line << "\n" << done.err;
    }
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

// The simulator keeps its end of the line open, as every pseudo-terminal's
// far end does; that takes nothing from a program that opens the port. A
// program that locks it does.
TEST_F(CtlEndToEnd, PortsCallsASimulatedPortReadyAndALockedOneInUse) {
    // No device of this machine, but its processes as they are.
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    fs::create_directory_symlink("/proc", machine / "proc");
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    sim::SimController& controller = addController();
    sim::SimController& locked = addController(5);
    const auto holder = lockedByAnotherProgram(locked.slavePath());

    const Finished listed = ctl({"ports"}, env);
    EXPECT_EQ(listed.status, 0) << listed.err;
    const auto shown = lines(listed.out);
    ASSERT_EQ(shown.size(), 3u) << listed.out;
    EXPECT_EQ(shown[1], "COM3 = " + controller.slavePath() + ": ready");
    EXPECT_TRUE(contains(shown[2], "COM5 = " + locked.slavePath() + ": in use by flock (pid ")) << shown[2];
    EXPECT_FALSE(contains(listed.out, "qx530sim")) << listed.out;
    EXPECT_FALSE(contains(listed.out, "test_ctl_end_to_end")) << listed.out;
    // What ports calls ready, info opens.
    EXPECT_EQ(ctl({"--port", "3", "--line", "5", "info"}).status, 0);
}

// A folder ports/ with no link in it hides every port of the machine: the
// scan, discover and the port list say that it is the cause and what undoes it.
TEST_F(CtlEndToEnd, AnEmptyMapByHandIsNamedWhereItDecides) {
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    const std::string folder = configDir_.string();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        bool onError;   // said on standard error, else in the list
        const char* words;
    };
    const Case cases[] = {
        {"scan", {"scan", "--line", "5"}, 3, true, "/ports is empty, so no serial port has a COM number"},
        {"discover", {"discover", "--line", "5"}, 3, true, "/ports is empty"},
        {"ports", {"ports"}, 0, false, "/ports is empty"},
        {"ports in simplified Chinese", {"--language", "gb", "ports"}, 0, false, "/ports 是空的"},
        {"info at a COM number", {"--port", "3", "--id", "01", "info"}, 3, true, "/ports is empty"},
        {"scan in traditional Chinese", {"--language", "big5", "scan", "--line", "5"}, 3, true,
         "/ports 是空的，因此沒有串口獲得串口號"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished done = ctl(c.args, env);
        EXPECT_EQ(done.status, c.status) << done.out << done.err;
        const std::string& said = c.onError ? done.err : done.out;
        EXPECT_TRUE(contains(said, folder + c.words)) << said;
    }
    // With a link in it the map is no longer empty, and the folder is not blamed.
    addController();
    const Finished listed = ctl({"ports"}, env);
    EXPECT_FALSE(contains(listed.out, "is empty")) << listed.out;
}

// A person at a terminal sees where a scan or discover is, on one line
// rewritten in place; a script, or anything not a terminal, sees none of it.
TEST_F(CtlEndToEnd, ProgressOnATerminalOnly) {
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env = environment({"QX530_SYSTEM_ROOT=" + machine.string()});
    sim::SimController& controller = addController(3, 5);
    controller.setBehaviour("AC", {sim::Fault::Silent});
    for (const char* command : {"scan", "discover"}) {
        SCOPED_TRACE(command);
        const Finished seen = runOnTerminal(this->command({command, "--line", "5"}), env);
        EXPECT_EQ(seen.status, 1) << seen.out;
        EXPECT_TRUE(contains(seen.out, "\rCOM 3 of 16, setting 6 of 12 (19200,e,8,1)\033[K")) << seen.out;
        // Cleared before the results are printed, and never shown again after them.
        const auto cleared = seen.out.rfind("\r\033[K");
        ASSERT_NE(cleared, std::string::npos) << seen.out;
        EXPECT_FALSE(contains(seen.out.substr(cleared), " of 16")) << seen.out;
        EXPECT_TRUE(contains(seen.out.substr(cleared), "Only the line setting 19200,e,8,1 was tried")) << seen.out;
        const Finished json = runOnTerminal(this->command({command, "--line", "5", "--json"}), env);
        EXPECT_FALSE(contains(json.out, "\r")) << json.out;
        EXPECT_FALSE(contains(json.out, " of 16")) << json.out;
        const Finished piped = ctl({command, "--line", "5"}, {"QX530_SYSTEM_ROOT=" + machine.string()});
        EXPECT_FALSE(contains(piped.out + piped.err, "\r")) << piped.out << piped.err;
        EXPECT_FALSE(contains(piped.out + piped.err, " of 16")) << piped.out << piped.err;
    }
}

// With no controller the words lead somewhere: the numbers without a device
// on one line, the one setting tried and how to try all, and a port list that
// says what to plug in and never names a file that is not there.
TEST_F(CtlEndToEnd, WithoutAControllerTheTextSaysWhatToDo) {
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    sim::SimController& controller = addController(3, 5);
    controller.setBehaviour("AC", {sim::Fault::Silent});
    const Finished scan = ctl({"scan", "--line", "5"}, env);
    EXPECT_EQ(scan.status, 1);
    const auto shown = lines(scan.out);
    ASSERT_EQ(shown.size(), 4u) << scan.out;
    EXPECT_EQ(shown[0], "Only the line setting 19200,e,8,1 was tried (--line): leave out --line to try all twelve.");
    EXPECT_TRUE(contains(shown[1], "COM3: no reply in time. Check the cable")) << shown[1];
    EXPECT_EQ(shown[2], "COM1-2, COM4-16: no such port");
    EXPECT_EQ(shown[3], "Controller Not Find");

    // No ports/ folder and nothing numbered yet: com-numbers does not exist.
    sims_.clear();
    fs::remove_all(configDir_ / "ports");
    const Finished ports = ctl({"ports"}, env);
    EXPECT_EQ(ports.status, 0) << ports.err;
    EXPECT_FALSE(contains(ports.out, "com-numbers")) << ports.out;
    EXPECT_FALSE(fs::exists(configDir_ / "com-numbers"));
    const auto listed = lines(ports.out);
    ASSERT_EQ(listed.size(), 2u) << ports.out;
    EXPECT_EQ(listed[0], "COM ports numbered automatically; none is kept yet");
    EXPECT_TRUE(contains(listed[1], "no serial ports found: plug in the serial adapter")) << listed[1];
    const Finished none = ctl({"scan", "--line", "5"}, env);
    EXPECT_TRUE(contains(none.err, "no serial port has a COM number from 1 to 16: plug in the serial adapter"))
        << none.err;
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
    EXPECT_EQ(run({"ports", "add", "COM5", "rfc2217://127.0.0.1:7000"}, 0).out,
              "COM5 = rfc2217://127.0.0.1:7000, line 1 of " + file.string() + " (a new line)\n");
    EXPECT_EQ(readFile(file), "COM5 rfc2217://127.0.0.1:7000\n");

    // The user's own file: comments, a line that cannot be read, a CRLF line
    // and no line break at the end all stay as written, byte for byte.
    const std::string mine = "# device server in the hall\r\n"
                             "COM3 socket://127.0.0.1:4001\n"
                             "\n"
                             "COM9 telnet://127.0.0.1:23\n"
                             "  COM5\trfc2217://127.0.0.1:7000  \n"
                             "COM12 rfc2217://[::1]:7002";
    std::ofstream(file, std::ios::binary) << mine;
    const Finished replaced = run({"ports", "add", "com5", "socket://127.0.0.1:7001"}, 0);
    EXPECT_TRUE(contains(replaced.out, "COM5 = socket://127.0.0.1:7001, line 5 of " + file.string() +
                                           " (was rfc2217://127.0.0.1:7000)")) << replaced.out;
    std::string expected = "# device server in the hall\r\nCOM3 socket://127.0.0.1:4001\n\nCOM9 telnet://127.0.0.1:23\n"
                           "COM5 socket://127.0.0.1:7001\nCOM12 rfc2217://[::1]:7002";
    EXPECT_EQ(readFile(file), expected);

    run({"ports", "add", "COM7", "rfc2217://127.0.0.1:7003"}, 0);
    expected += "\nCOM7 rfc2217://127.0.0.1:7003\n";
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
    EXPECT_EQ(removed[0]["line"].toInt(), 2);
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

// Files a user or another program left in an odd state: an edit changes the
// line in force for its number, names it and tells what stands on the
// number's other lines; everything else stays byte for byte.
TEST_F(CtlEndToEnd, PortsEditsOfOddFilesChangeTheLineInForceAlone) {
    const fs::path file = configDir_ / "network-ports";
    const std::string twice = "COM7 socket://127.0.0.1:2\n# hall\nCOM7 socket://127.0.0.1:3\n";
    const std::string badFirst = "COM7 telnet://127.0.0.1:2\r\nCOM7 socket://127.0.0.1:3";
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> args;
        std::string after;
        std::vector<std::string> out;   // parts of standard output
        std::vector<std::string> err;   // parts of standard error
    };
    const Case cases[] = {
        {"a later line of the number stays and is told", twice, {"ports", "add", "COM7", "socket://127.0.0.1:9"},
         "COM7 socket://127.0.0.1:9\n# hall\nCOM7 socket://127.0.0.1:3\n",
         {"COM7 = socket://127.0.0.1:9, line 1 of ", "(was socket://127.0.0.1:2)"},
         {"line 3 (COM7 socket://127.0.0.1:3): COM7 is given an earlier line"}},
        {"an unreadable first line stays; the line in force is replaced and named", badFirst,
         {"ports", "add", "COM7", "socket://127.0.0.1:9"}, "COM7 telnet://127.0.0.1:2\r\nCOM7 socket://127.0.0.1:9",
         {"line 2 of ", "(was socket://127.0.0.1:3)"}, {"line 1 (COM7 telnet://127.0.0.1:2"}},
        {"removed: the later line gives the number now", twice, {"ports", "remove", "COM7"},
         "# hall\nCOM7 socket://127.0.0.1:3\n",
         {"line 1 of ", "removed (was COM7 socket://127.0.0.1:2); COM7 = socket://127.0.0.1:3 now, from line 2"}, {}},
        {"nothing in force to remove: the unreadable line stays and is told", "COM7\n", {"ports", "remove", "COM7"},
         "COM7\n", {"nothing changed"}, {"line 1 (COM7): no URL after the COM number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.before;
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 0) << done.err;
        EXPECT_EQ(readFile(file), c.after);
        for (const std::string& part : c.out) EXPECT_TRUE(contains(done.out, part)) << done.out;
        for (const std::string& part : c.err) EXPECT_TRUE(contains(done.err, part)) << done.err;
        if (c.err.empty()) {
            EXPECT_EQ(done.err, "");
        }
    }
}

// An edit replaces the file where it really is: its mode stays, a symbolic
// link stays a link, and what is not a regular file is refused by name.
TEST_F(CtlEndToEnd, PortsEditsKeepTheModeAndTheLinkAndRefuseWhatIsNoFile) {
    const fs::path file = configDir_ / "network-ports";
    const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    std::ofstream(file) << "# mine\n";
    fs::permissions(file, readable);
    EXPECT_EQ(ctl({"ports", "add", "COM4", "socket://127.0.0.1:4000"}).status, 0);
    EXPECT_EQ(readFile(file), "# mine\nCOM4 socket://127.0.0.1:4000\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, readable);
    fs::remove(file);

    const fs::path real = home_ / "shared" / "ports.txt";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << "COM3 socket://127.0.0.1:4001\n";
    fs::permissions(real, readable);
    fs::create_symlink(real, file);
    const Finished added = ctl({"ports", "add", "COM5", "socket://127.0.0.1:4002"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(readFile(real), "COM3 socket://127.0.0.1:4001\nCOM5 socket://127.0.0.1:4002\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, readable);

    // A link to a device and one to a folder: neither is read nor replaced,
    // in every language.
    const struct {
        const char* language;
        const char* words;
    } languages[] = {{"en", "is not a regular file"}, {"gb", "不是普通文件"}, {"big5", "不是一般檔案"}};
    for (const fs::path& target : {fs::path("/dev/null"), home_ / "shared"}) {
        fs::remove(file);
        fs::create_symlink(target, file);
        for (const auto& l : languages) {
            SCOPED_TRACE(target.string() + " " + l.language);
            const Finished refused = ctl({"--language", l.language, "ports", "remove", "COM3"});
            EXPECT_EQ(refused.status, 3);
            EXPECT_TRUE(contains(refused.err, file.string() + " " + l.words)) << refused.err;
            EXPECT_TRUE(refused.out.empty()) << refused.out;
        }
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_EQ(fs::read_symlink(file), target);
    }
    EXPECT_EQ(readFile(real), "COM3 socket://127.0.0.1:4001\nCOM5 socket://127.0.0.1:4002\n");
}

// Bytes in network-ports that a terminal would act on, and bytes that are
// not UTF-8: shown as pictures on the terminal, valid UTF-8 in JSON.
TEST_F(CtlEndToEnd, PortsShowHostileBytesHarmlessly) {
    const fs::path machine = home_ / "machine";
    fs::create_directories(machine);
    const std::vector<std::string> env{"QX530_SYSTEM_ROOT=" + machine.string()};
    const std::string hostile[] = {"COM5 \x1b[2J", "\x1b]0;title\x07", "COM6 rfc2217://\xff\xfe\x9b:1",
                                   std::string("COM7 \0\x7f", 7)};
    std::ofstream(configDir_ / "network-ports", std::ios::binary) << hostile[0] << "\n" << hostile[1] << "\r\n"
                                                                 << hostile[2] << "\n" << hostile[3] << "\n";
    const auto harmless = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7f; });
    };
    const Finished shown = ctl({"ports"}, env);
    EXPECT_EQ(shown.status, 0) << shown.err;
    for (const std::string& stream : {shown.out, shown.err}) {
        EXPECT_TRUE(harmless(stream)) << stream;
        EXPECT_EQ(QString::fromUtf8(stream.data(), qsizetype(stream.size())).toUtf8().toStdString(), stream) << stream;
    }
    EXPECT_TRUE(contains(shown.err, "line 1 (COM5 \u241b[2J)")) << shown.err;
    EXPECT_TRUE(contains(shown.err, "line 2 (\u241b]0;title\u2407)")) << shown.err;
    EXPECT_TRUE(contains(shown.err, "line 3 (COM6 rfc2217://\ufffd\ufffd\ufffd:1)")) << shown.err;
    EXPECT_TRUE(contains(shown.err, "line 4 (COM7 \u2400\u2421)")) << shown.err;

    // Each line of JSON is valid UTF-8 (jsonObjects checks it), the control
    // bytes as the escapes of JSON.
    const auto events = jsonObjects(ctl({"--json", "ports"}, env).out);
    std::vector<QString> texts;
    for (const QJsonObject& event : events)
        if (event["event"].toString() == "file-problem") texts.push_back(event["text"].toString());
    const std::vector<QString> expected = {QString::fromStdString(hostile[0]), QString::fromStdString(hostile[1]),
                                           QString::fromUtf8("COM6 rfc2217://\ufffd\ufffd\ufffd:1"),
                                           QString::fromStdString(hostile[3])};
    EXPECT_EQ(texts, expected);
}

// ports add takes a host name only within the limits of names, so that every
// port it adds can be looked up, and says why otherwise.
TEST_F(CtlEndToEnd, PortsAddTakesOnlyHostNamesThatCanBeLookedUp) {
    const std::string label(63, 'a');
    const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');   // 253
    const Finished taken = ctl({"ports", "add", "COM5", "socket://" + longest + ":4001"});
    EXPECT_EQ(taken.status, 0) << taken.err;
    EXPECT_EQ(readFile(configDir_ / "network-ports"), "COM5 socket://" + longest + ":4001\n");
    for (const std::string& host : {longest + "c", label + "a.local"}) {
        const Finished refused = ctl({"ports", "add", "COM6", "socket://" + host + ":4001"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_TRUE(contains(refused.err, "(a host name has at most 253 characters, at most 63 between two dots)"))
            << refused.err;
    }
    EXPECT_EQ(readFile(configDir_ / "network-ports"), "COM5 socket://" + longest + ":4001\n");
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

TEST_F(CtlEndToEnd, ATricklingLineNeitherHoldsACommandNorKeepsAStopWaiting) {
    // One byte every 150 ms: before, each byte gave the reply wait its whole
    // length again, so that neither the command nor a stopped discover ended.
    TricklingLine line(configDir_, 4, 150);
    ASSERT_TRUE(line.ready());

    auto start = std::chrono::steady_clock::now();
    const Finished send = ctl({"--port", "4", "--id", "01", "send", "DB"});
    EXPECT_EQ(send.status, 1) << send.out << send.err;
    // Two tries of about 250 ms each, and the open and close of the port.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << send.err;

    // What send wrote is on the line already: discover runs once it writes more.
    const auto sent = line.written();
    Child discover(command({"discover", "--json"}), environment());
    for (int i = 0; i < 1000 && line.written() == sent; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GT(line.written(), sent) << "discover never wrote to the line";
    std::this_thread::sleep_for(300ms);   // into the tries
    start = std::chrono::steady_clock::now();
    discover.signal(SIGTERM);
    const Finished stopped = discover.wait();
    // The try under way ends at its reply time; nothing else is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_TRUE(contains(stopped.err, "discover stopped by SIGTERM")) << stopped.err;
}

// Against a device server that serves one connection at a time and counts
// them, every command on a network port makes one connection: the scan of
// the port through its line settings, the identification, each operation,
// the auto test's steps and its watch.
TEST_F(CtlEndToEnd, NetworkPortIsOneConnectionPerCommand) {
    sim::SimController& controller = addController(5, 5, false);
    nettest::OneAtATimeServer server(controller.slavePath(), true, LineSettings[0]);
    std::ofstream(configDir_ / "network-ports") << "COM5 " << server.url() << "\n";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int connections;
    };
    const Case cases[] = {
        {"scan: COM5 through its settings until one answers", {"scan"}, 1},
        {"scan: the quick try at the saved place", {"scan"}, 1},
        {"info", {"info"}, 1},
        {"set-clock", {"set-clock"}, 1},
        {"alarm", {"alarm", "off"}, 1},
        {"card", {"card", "12345678"}, 1},
        {"send", {"send", "DB"}, 1},
        {"line-setting", {"line-setting", "5"}, 1},
        {"factory-default", {"factory-default"}, 1},
        {"watch", {"watch", "--seconds", "1"}, 1},
        {"auto-test", {"auto-test", "--seconds", "1"}, 1},
        {"discover", {"discover"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.resetCounts();
        ASSERT_TRUE(server.waitUntilListening());
        const Finished done = ctl(c.args);
        EXPECT_EQ(done.status, 0) << done.out << done.err;
        EXPECT_EQ(server.served(), c.connections);
    }

    // A quick try at a setting the controller does not talk at, then the full
    // scan: the server refuses for a moment after the quick try's connection
    // ended, and the scan waits for it instead of giving COM5 up.
    writeSettings("\"ScanCommNo\"=dword:00000005\n\"ScanBaudRate\"=\"9600,n,8,1\"\n\"ScanBaudRateNo\"=dword:00000002\n");
    ASSERT_TRUE(server.waitUntilListening());
    server.resetCounts();
    const Finished rescan = ctl({"scan", "--json"});
    EXPECT_EQ(rescan.status, 0) << rescan.out << rescan.err;
    EXPECT_EQ(server.served(), 2);
}

// A raw TCP port's line is the device server's: the line setting is refused
// before anything goes out, and the JSON says whose the line is.
TEST_F(CtlEndToEnd, RawNetworkPortLineIsTheServers) {
    sim::SimController& controller = addController(6, 7, false);
    nettest::OneAtATimeServer server(controller.slavePath(), false, LineSettings[7]);
    std::ofstream(configDir_ / "network-ports") << "COM6 " << server.url() << "\n";

    const Finished info = ctl({"--port", "6", "info", "--json"});
    EXPECT_EQ(info.status, 0) << info.out << info.err;
    const auto events = jsonObjects(info.out);
    ASSERT_EQ(events.size(), 1u) << info.out;
    EXPECT_EQ(events[0]["line"].toString(), "server");
    EXPECT_EQ(server.served(), 1);
    ASSERT_TRUE(server.waitUntilListening());

    const std::size_t requests = controller.payloads().size();
    for (const auto& args : {std::vector<std::string>{"--port", "6", "line-setting", "3", "--json"},
                             std::vector<std::string>{"--device", server.url(), "line-setting", "3", "--json"}}) {
        SCOPED_TRACE(args[1]);
        server.resetCounts();
        const Finished refused = ctl(args);
        EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
        const auto result = jsonObjects(refused.out);
        ASSERT_EQ(result.size(), 1u) << refused.out;
        EXPECT_EQ(result[0]["error"].toString(), "line-setting-refused");
        EXPECT_EQ(result[0]["line"].toString(), "server");
        EXPECT_EQ(server.bytesToLine(), 0u);
        EXPECT_EQ(controller.payloads().size(), requests);
    }
}

namespace {

sim::Identity controllerWithId(const std::string& id) {
    sim::Identity identity;
    identity.controllerId = id;
    identity.serial = "000900" + id;
    return identity;
}

// Several controllers on one pseudo-terminal at COM n of the map.
std::unique_ptr<sim::SimController> sharedLine(const fs::path& configDir, int com, int setting,
                                               const std::vector<std::string>& ids) {
    sim::Options options;
    static_cast<sim::Identity&>(options) = controllerWithId(ids.front());
    options.configDir = configDir.string();
    options.comNumber = com;
    options.settingIndex = setting;
    for (std::size_t k = 1; k < ids.size(); ++k) options.alsoOnLine.push_back(controllerWithId(ids[k]));
    auto line = std::make_unique<sim::SimController>(options);
    EXPECT_TRUE(line->start());
    return line;
}

}  // namespace

// Three controllers on one line, whose answers to the find collide, and one
// alone on another port: discover --ids finds all four, a row each with its
// place and ID, and keeps them as a site file that reads back as those places.
TEST_F(CtlEndToEnd, DiscoverByIdFindsEveryControllerOfASharedLineAndWritesTheSite) {
    sims_.push_back(sharedLine(configDir_, 3, 2, {"01", "02", "07"}));   // 9600,n,8,1
    sim::SimController& shared = *sims_.back();
    sims_.push_back(sharedLine(configDir_, 5, 5, {"04"}));   // found at 19200,n,8,1, the first of its speed
    const fs::path site = home_ / "site.toml";

    const Finished found = ctl({"discover", "--ids", "01-10", "--json", "--write-site", site.string()});
    EXPECT_EQ(found.status, 0) << found.out << found.err;
    std::map<std::string, QJsonObject> controllers;   // "COMn ID"
    std::vector<QJsonObject> collisions;
    std::map<int, QJsonObject> silent;
    QJsonObject summary, written;
    for (const QJsonObject& event : jsonObjects(found.out)) {
        const std::string kind = event["event"].toString().toStdString();
        if (kind == "controller")
            controllers["COM" + std::to_string(event["com"].toInt()) + " " + event["id"].toString().toStdString()] = event;
        else if (kind == "collision") collisions.push_back(event);
        else if (kind == "port") silent[event["com"].toInt()] = event;
        else if (kind == "site") written = event;
        else summary = event;
    }
    struct Expected {
        const char* key;
        const char* line;
        const char* place;
    };
    const Expected expected[] = {
        {"COM3 01", "9600,n,8,1", "COM3@9600,n,8,1@id=01"},
        {"COM3 02", "9600,n,8,1", "COM3@9600,n,8,1@id=02"},
        {"COM3 07", "9600,n,8,1", "COM3@9600,n,8,1@id=07"},
        {"COM5 04", "19200,n,8,1", "COM5@19200,n,8,1@id=04"},
    };
    ASSERT_EQ(controllers.size(), std::size(expected)) << found.out;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        const QJsonObject& row = controllers[e.key];
        EXPECT_EQ(row["line"].toString().toStdString(), e.line);
        EXPECT_EQ(row["place"].toString().toStdString(), e.place);
        EXPECT_EQ(row["serial"].toString().toStdString(), "000900" + std::string(e.key).substr(5));
        EXPECT_TRUE(row["identified"].toBool());
        EXPECT_TRUE(row["inRange"].toBool());
    }
    // The shared line says why the find alone would have found nothing there.
    ASSERT_EQ(collisions.size(), 1u) << found.out;
    EXPECT_EQ(collisions[0]["com"].toInt(), 3);
    EXPECT_FALSE(collisions[0].contains("id"));
    EXPECT_EQ(silent.size(), 14u) << found.out;
    EXPECT_EQ(silent[1]["error"].toString(), "no-such-port");
    EXPECT_EQ(summary["found"].toInt(), 4);
    EXPECT_EQ(written["count"].toInt(), 4);
    // Each ID asked once on the shared line.
    const std::vector<std::string> sent = shared.payloads();
    for (const char* id : {"01", "02", "03", "07", "10"}) EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(id) + "AC"), 1) << id;

    const SiteFile read = readSiteFile(site.string());
    ASSERT_TRUE(read.ok()) << readFile(site);
    std::vector<SitePlace> places = read.places;
    std::sort(places.begin(), places.end(), [](const SitePlace& a, const SitePlace& b) { return a.name < b.name; });
    ASSERT_EQ(places.size(), 4u) << readFile(site);
    const PlaceAddress addresses[] = {{3, "", 2, "01"}, {3, "", 2, "02"}, {3, "", 2, "07"}, {5, "", 4, "04"}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        SCOPED_TRACE(places[i].name);
        EXPECT_EQ(places[i].address, addresses[i]);
        EXPECT_EQ(places[i].name, foundName(addresses[i]));
        EXPECT_EQ(places[i].note, foundNote("QX530RM3", "03.20-01", "000900" + addresses[i].id));
    }

    // Over the file without --force: refused before anything is sent, the
    // file as it was. With it, replaced by what this survey found.
    const std::string before = readFile(site);
    const std::size_t requests = shared.payloads().size();
    const Finished refused = ctl({"discover", "--ids", "01-10", "--write-site", site.string()});
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    EXPECT_TRUE(contains(refused.err, "--force")) << refused.err;
    EXPECT_EQ(readFile(site), before);
    EXPECT_EQ(shared.payloads().size(), requests);
    const Finished forced = ctl({"--port", "5", "discover", "--ids", "04", "--write-site", site.string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    EXPECT_TRUE(contains(forced.out, "1 place written to")) << forced.out;
    const SiteFile replaced = readSiteFile(site.string());
    ASSERT_EQ(replaced.places.size(), 1u) << readFile(site);
    EXPECT_EQ(replaced.places[0].address, (PlaceAddress{5, "", 4, "04"}));
}

// A place's own ID reaches that one controller of a shared line, without the
// find that every controller there would answer; it wins over --id.
TEST_F(CtlEndToEnd, APlaceWithAnIdReachesOneControllerOfASharedLine) {
    sims_.push_back(sharedLine(configDir_, 3, 2, {"01", "02", "07"}));
    sim::SimController& shared = *sims_.back();
    const Finished info = ctl({"--port", "COM3@9600,n,8,1@id=02", "--id", "07", "info", "--json"});
    EXPECT_EQ(info.status, 0) << info.out << info.err;
    const auto events = jsonObjects(info.out);
    ASSERT_EQ(events.size(), 1u) << info.out;
    EXPECT_EQ(events[0]["serial"].toString(), "00090002");
    const Finished clock = ctl({"--port", "3@9600,n,8,1@id=07", "set-clock", "2024-02-29", "23:59:58"});
    EXPECT_EQ(clock.status, 0) << clock.out << clock.err;
    const std::vector<std::string> sent = shared.payloads();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "00AC"), 0);
    EXPECT_TRUE(sentInOrder(sent, {"02DB", "02AS", "02AB", "07AB", "07AA"}));
    // A bad ID in a place is a usage error, in the language asked, and nothing is sent.
    const Finished bad = ctl({"--port", "3@id=7", "info", "--language", "gb"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(contains(bad.err, "@id=")) << bad.err;
    EXPECT_TRUE(contains(bad.err, "控制器 ID")) << bad.err;
    EXPECT_EQ(shared.payloads().size(), sent.size());
}

// For people: the table with a row per controller and what collided; where
// the survey is, on a terminal only; Ctrl-C stops it with what it found.
TEST_F(CtlEndToEnd, DiscoverByIdForPeopleAndStopped) {
    sims_.push_back(sharedLine(configDir_, 3, 2, {"01", "02", "07"}));
    sim::SimController& shared = *sims_.back();
    const Finished seen = runOnTerminal(command({"--port", "3@2", "discover", "--ids", "01-03,07"}), environment());
    EXPECT_EQ(seen.status, 0) << seen.out;
    EXPECT_TRUE(contains(seen.out, "\rCOM3 9600,n,8,1: ID 2 of 4 (02)\033[K")) << seen.out;
    const std::string shown = seen.out.substr(seen.out.rfind("\r\033[K"));
    for (const char* serial : {"00090001", "00090002", "00090007"}) EXPECT_TRUE(contains(shown, serial)) << shown;
    EXPECT_TRUE(contains(shown, "COM3: replies to the find collided at 9600,n,8,1")) << shown;
    EXPECT_TRUE(contains(shown, "3 controllers found")) << shown;
    const Finished json = runOnTerminal(command({"--port", "3@2", "discover", "--ids", "01-03", "--json"}), environment());
    EXPECT_FALSE(contains(json.out, "\r")) << json.out;

    shared.clearLog();
    Child child(command({"--port", "3@2", "discover", "--ids", "01-99", "--json"}), environment());
    ASSERT_TRUE(shared.waitForRequests(8, 20s));
    child.signal(SIGINT);
    const Finished stopped = child.wait();
    // Stopped among the IDs: nothing more asked, nothing identified.
    EXPECT_EQ(stopped.status, 1) << stopped.out << stopped.err;
    EXPECT_LT(shared.payloads().size(), 40u);
    const auto events = jsonObjects(stopped.out);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["event"].toString(), "discover");
    EXPECT_EQ(events.back()["error"].toString(), "stopped");
    EXPECT_TRUE(contains(stopped.err, "discover stopped by SIGINT")) << stopped.err;
}

namespace {

// The clock set-clock sets in the site tests.
std::tm leapDayEvening() {
    std::tm t{};
    t.tm_year = 124, t.tm_mon = 1, t.tm_mday = 29;
    t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 58;
    return t;
}

std::size_t startingWith(const std::vector<std::string>& payloads, const std::string& start) {
    return static_cast<std::size_t>(std::count_if(payloads.begin(), payloads.end(),
                                                  [&](const std::string& p) { return p.rfind(start, 0) == 0; }));
}

// A site of two lines: three controllers by their IDs on COM3, and one on
// COM20, above the sixteen the window scans, reached through a link of the
// map by hand.
class CtlSite : public CtlEndToEnd {
protected:
    void SetUp() override {
        CtlEndToEnd::SetUp();
        sim::Options line;
        line.configDir = configDir_.string();
        line.comNumber = 3;
        line.settingIndex = 5;
        for (const char* id : {"02", "03"}) {
            sim::Identity other;
            other.controllerId = id;
            other.serial = std::string("000123") + id;
            line.alsoOnLine.push_back(other);
        }
        shared_ = std::make_unique<sim::SimController>(line);
        ASSERT_TRUE(shared_->start());
        sim::Options far;
        far.configDir = configDir_.string();
        far.comNumber = 20;
        far.settingIndex = 7;
        far.controllerId = "05";
        far.serial = "00054321";
        far_ = std::make_unique<sim::SimController>(far);
        ASSERT_TRUE(far_->start());
    }
    void TearDown() override {
        shared_.reset();
        far_.reset();
        CtlEndToEnd::TearDown();
    }

    std::string writeSite(const std::string& name, const std::string& text) const {
        const fs::path file = home_ / name;
        std::ofstream(file) << text;
        return file.string();
    }

    std::unique_ptr<sim::SimController> shared_, far_;
};

const char* const FourPlaces =
    "[[place]]\nname = \"Door 1\"\nport = \"COM3\"\nline = 5\nid = \"01\"\n"
    "note = \"QX530RM3 03.20-01, serial 00012345\"\n"
    "[[place]]\nname = \"Door 2\"\nport = \"COM3\"\nline = \"19200,E,8,1\"\nid = \"02\"\n"
    "[[place]]\nname = \"Door 3\"\nport = \"com3\"\nline = 5\nid = \"03\"\n"
    "[[place]]\nname = \"Car park, east\"\nport = \"COM20\"\nline = 7\n";   // no ID: --id's

}  // namespace

TEST_F(CtlSite, EveryPlaceOfTheSiteByItsOwnIdAndNameOrThoseNamed) {
    const std::string site = writeSite("site.toml", FourPlaces);
    const Finished set =
        ctl({"--site", site, "--id", "05", "set-clock", "2024-02-29", "23:59:58", "--json"});
    EXPECT_EQ(set.status, 0) << set.out << set.err;
    for (const char* id : {"01", "02", "03"})
        EXPECT_EQ(startingWith(shared_->payloads(), cmd::setClock(id, leapDayEvening())), 1u) << id;
    EXPECT_EQ(startingWith(far_->payloads(), cmd::setClock("05", leapDayEvening())), 1u);
    // Each controller of the shared line asked by its ID, never by the find.
    EXPECT_EQ(startingWith(shared_->payloads(), "00AC"), 0u);
    std::map<std::string, QJsonObject> byPlace;
    for (const QJsonObject& event : jsonObjects(set.out)) byPlace[event["place"].toString().toStdString()] = event;
    ASSERT_EQ(byPlace.size(), 4u) << set.out;
    for (const auto& [name, event] : byPlace) EXPECT_TRUE(event["success"].toBool()) << name;
    EXPECT_EQ(byPlace["Car park, east"]["com"].toInt(), 20);
    EXPECT_EQ(byPlace["Car park, east"]["line"].toString(), "38400,e,8,1");

    // --place narrows to the places named, a name with a comma of its own
    // among them; each line is prefixed by its place's name.
    shared_->clearLog();
    far_->clearLog();
    const Finished narrowed = ctl({"--site", site, "--id", "05", "--place", "Door 2,Car park, east", "info"});
    EXPECT_EQ(narrowed.status, 0) << narrowed.out << narrowed.err;
    const auto shown = lines(narrowed.out);
    ASSERT_EQ(shown.size(), 2u) << narrowed.out;
    for (const std::string& line : shown)
        EXPECT_TRUE(line.rfind("Door 2: Get Controller Info Ok", 0) == 0 ||
                    line.rfind("Car park, east: Get Controller Info Ok", 0) == 0)
            << line;
    ASSERT_FALSE(shared_->payloads().empty());
    for (const std::string& payload : shared_->payloads()) EXPECT_EQ(payload.substr(0, 2), "02") << payload;
    EXPECT_FALSE(far_->payloads().empty());

    // A name the file does not give is a usage error that names it; nothing is sent.
    shared_->clearLog();
    const Finished unknown = ctl({"--site", site, "--place", "Door 1,Door 9", "info"});
    EXPECT_EQ(unknown.status, 2) << unknown.err;
    EXPECT_TRUE(contains(unknown.err, "\"Door 9\"")) << unknown.err;
    EXPECT_TRUE(shared_->payloads().empty());
}

TEST_F(CtlSite, DiscoverSaysOfEachPlaceFoundSilentOrChanged) {
    const std::string site = writeSite(
        "site.toml",
        "[[place]]\nname = \"Door 1\"\nport = \"COM3\"\nline = 5\nid = \"01\"\n"
        "note = \"QX530RM3 03.20-01, serial 00012345\"\n"
        "[[place]]\nname = \"Door 2\"\nport = \"COM3\"\nline = 5\nid = \"02\"\n"
        "note = \"QX530RM3 03.20-01, serial 99999999\"\n"
        "[[place]]\nname = \"Door 3\"\nport = \"COM3\"\nline = 5\nid = \"03\"\n"
        "[[place]]\nname = \"Spare\"\nport = \"COM3\"\nline = 5\nid = \"09\"\n"
        // Neither line setting nor ID: the find through the settings.
        "[[place]]\nname = \"Car park, east\"\nport = \"COM20\"\nnote = \"left of the gate\"\n");
    const Finished checked = ctl({"discover", "--site", site, "--json"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    std::map<std::string, QJsonObject> byPlace;
    QJsonObject summary;
    for (const QJsonObject& event : jsonObjects(checked.out)) {
        if (event["event"].toString() == "place") byPlace[event["place"].toString().toStdString()] = event;
        else summary = event;
    }
    ASSERT_EQ(byPlace.size(), 5u) << checked.out;
    for (const char* found : {"Door 1", "Door 3", "Car park, east"})
        EXPECT_EQ(byPlace[found]["status"].toString(), "found") << found;
    EXPECT_EQ(byPlace["Car park, east"]["id"].toString(), "05");
    EXPECT_EQ(byPlace["Car park, east"]["line"].toString(), "38400,n,8,1");   // the first of that speed
    EXPECT_EQ(byPlace["Car park, east"]["serial"].toString(), "00054321");
    EXPECT_EQ(byPlace["Spare"]["status"].toString(), "silent");
    EXPECT_EQ(byPlace["Spare"]["error"].toString(), "no-reply");
    EXPECT_EQ(byPlace["Door 2"]["status"].toString(), "changed");
    EXPECT_EQ(byPlace["Door 2"]["serial"].toString(), "00012302");
    EXPECT_EQ(summary["found"].toInt(), 3);
    EXPECT_EQ(summary["silent"].toInt(), 1);
    EXPECT_EQ(summary["changed"].toInt(), 1);
    EXPECT_EQ(startingWith(shared_->payloads(), "00AC"), 0u);

    // For people, one line a place; only silent places: exit 1.
    const Finished text = ctl({"discover", "--site", site, "--place", "Door 2"});
    EXPECT_TRUE(contains(text.out, "Door 2: changed: the note says \"QX530RM3 03.20-01, serial 99999999\"")) << text.out;
    const Finished silent = ctl({"discover", "--site", site, "--place", "Spare"});
    EXPECT_EQ(silent.status, 1) << silent.out << silent.err;
    EXPECT_TRUE(contains(silent.out, "Spare: silent")) << silent.out;
}

TEST_F(CtlSite, AFileWithFaultsIsRefusedWholeAndNothingIsSent) {
    const std::string site = writeSite(
        "faulty.toml", std::string(FourPlaces) +
                           "[[place]]\nname = \"Door 1\"\nport = \"COM3\"\nid = \"1\"\n"   // lines 21 to 24
                           "[[place]]\nname = \"Gate\"\nport = \"COM0\"\n");                // lines 25 to 27
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {{"set-clock"},
         {site + " line 22, column 8", site + " line 24, column 6", site + " line 27, column 8", "nothing was sent"}},
        {{"--language", "gb", "info"}, {site + " 第 22 行第 8 列", site + " 第 24 行第 6 列", site + " 第 27 行第 8 列"}},
        {{"discover"}, {site + " line 24, column 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> args{"--site", site};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Finished refused = ctl(args);
        EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
        for (const std::string& part : c.named) EXPECT_TRUE(contains(refused.err, part)) << refused.err;
    }
    EXPECT_TRUE(shared_->payloads().empty());
    EXPECT_TRUE(far_->payloads().empty());
}
