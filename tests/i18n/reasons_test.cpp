// The reasons of failures and the scan's texts, in the three languages.
#include <gtest/gtest.h>

#include <QStringList>

#include <array>
#include <set>

#include "i18n/failures.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"

namespace {

constexpr int English = 0, Simplified = 1, Traditional = 2;

const LinkError AllFailures[] = {
    LinkError::NoSuchPort, LinkError::PermissionDenied, LinkError::PortInUse,
    LinkError::NotSerialDevice, LinkError::LineSettingRefused, LinkError::SystemError,
    LinkError::NotOpen, LinkError::NoReply, LinkError::BadCrc,
    LinkError::WrongStructure, LinkError::Overflow, LinkError::WriteFailed,
    LinkError::PortGone, LinkError::PayloadTooLong, LinkError::UnexpectedReply,
    LinkError::Stopped, LinkError::HostNotFound, LinkError::ConnectionRefused,
    LinkError::NetworkTimeout, LinkError::ConnectionClosed,
};

LinkFailure failureOf(LinkError error) {
    LinkFailure f;
    f.error = error;
    return f;
}

LinkFailure onDevice(LinkError error) {
    LinkFailure f = failureOf(error);
    f.comNo = 3;
    f.device = "/dev/ttyUSB0";
    f.deviceLabel = "FT232R, A50285BI";
    return f;
}

bool hasHan(const std::string& text) {
    // UTF-8 lead bytes E4..E9 start the CJK unified ideographs U+4E00..U+9FFF.
    for (unsigned char c : text)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The texts as UTF-8, for gtest to compare and print.
std::string reason(const LinkFailure& failure, int language) { return reasonText(failure, language).toStdString(); }
std::string summary(const std::vector<ops::PortTry>& ports, bool stopped, int language) {
    ScanSummaryFacts facts;
    facts.ports = ports;
    facts.stopped = stopped;
    return scanSummaryText(facts, language).toStdString();
}
std::string progress(int comNo, int settingNo, int language) {
    return scanProgressText(comNo, settingNo, language).toStdString();
}

}  // namespace

// Every failure has its own text in each language, the Chinese ones written in
// Chinese and the two scripts apart: a row left in English, copied from a
// neighbour or from the other script fails here.
TEST(Reasons, EveryFailureHasItsOwnTextInEachLanguage) {
    std::set<std::string> seen[3];
    for (LinkError error : AllFailures) {
        SCOPED_TRACE(linkErrorName(error));
        const std::string en = reason(failureOf(error), English);
        const std::string gb = reason(failureOf(error), Simplified);
        const std::string big5 = reason(failureOf(error), Traditional);
        EXPECT_FALSE(en.empty());
        EXPECT_FALSE(hasHan(en)) << en;
        EXPECT_TRUE(hasHan(gb)) << gb;
        EXPECT_TRUE(hasHan(big5)) << big5;
        EXPECT_NE(gb, big5);
        EXPECT_TRUE(seen[0].insert(en).second) << en;
        EXPECT_TRUE(seen[1].insert(gb).second) << gb;
        EXPECT_TRUE(seen[2].insert(big5).second) << big5;
        for (const std::string* text : {&en, &gb, &big5}) EXPECT_FALSE(contains(*text, "{")) << "unfilled: " << *text;
    }
    EXPECT_EQ(reason(LinkFailure{}, English), "");
    EXPECT_EQ(reason(failureOf(LinkError::NoReply), 7), reason(failureOf(LinkError::NoReply), English));
}

TEST(Reasons, WholeTextsInEnglish) {
    LinkFailure permission = onDevice(LinkError::PermissionDenied);
    permission.group = "dialout";
    permission.systemText = "Permission denied";
    LinkFailure system = failureOf(LinkError::SystemError);
    system.comNo = 5;
    system.systemText = "Input/output error";
    struct Case {
        const char* name;
        LinkFailure failure;
        const char* text;
    };
    const Case cases[] = {
        {"device first, the group's fix, the system's words left out", permission,
         "COM3 = /dev/ttyUSB0 (FT232R, A50285BI): permission denied. The device belongs to group dialout: "
         "add yourself with `sudo usermod -aG dialout $USER`, then log out and in again."},
        {"the system's own words", system, "COM5: system error (Input/output error)"},
        {"no device: a sentence of its own", failureOf(LinkError::NoReply),
         "No reply in time. Check the cable, the controller's power, its ID and the line setting."},
        {"the longest command", failureOf(LinkError::PayloadTooLong),
         "Command too long. A command holds at most 255 bytes: shorten it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reason(c.failure, English), c.text);
    }
}

TEST(Reasons, WholeTextsInChinese) {
    LinkFailure holder = onDevice(LinkError::PortInUse);
    holder.holders = {{4242, "minicom"}};
    EXPECT_EQ(reason(holder, Simplified),
              "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)：正被 minicom (pid 4242) 使用。请关闭该程序后再试。");
    EXPECT_EQ(reason(holder, Traditional),
              "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)：正被 minicom (pid 4242) 使用。請關閉該程式後再試。");
    LinkFailure refused = failureOf(LinkError::LineSettingRefused);
    refused.systemText = "Invalid argument";
    EXPECT_EQ(reason(refused, Traditional),
              "通訊設定被拒絕（Invalid argument）。裝置不接受這個速度或同位檢查方式：請選擇其他通訊設定。");
}

// The facts of a failure reach the text in every language, and choose the
// advice: the group and its command, root's node, the holder, ModemManager.
TEST(Reasons, FactsChooseTheAdviceInEveryLanguage) {
    struct Case {
        const char* name;
        LinkError error;
        const char* group;
        std::vector<PortHolder> holders;
        std::vector<std::string> present;   // in all three languages
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"group named", LinkError::PermissionDenied, "uucp", {}, {"uucp", "`sudo usermod -aG uucp $USER`"}, {"root"}},
        {"root's node", LinkError::PermissionDenied, "root", {}, {"root", "udev", "dialout"}, {"usermod"}},
        {"group unknown", LinkError::PermissionDenied, "", {}, {}, {"usermod", "udev"}},
        {"holder named", LinkError::PortInUse, "", {{4242, "minicom"}}, {"minicom (pid 4242)"}, {"ModemManager"}},
        {"ModemManager holds it", LinkError::PortInUse, "", {{812, "ModemManager"}},
         {"ModemManager (pid 812)", "ID_MM_DEVICE_IGNORE"}, {}},
        {"holder unknown", LinkError::PortInUse, "", {}, {}, {"ModemManager", "pid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFailure f = failureOf(c.error);
        f.group = c.group;
        f.holders = c.holders;
        std::set<std::string> texts;
        for (int language : {English, Simplified, Traditional}) {
            SCOPED_TRACE(language);
            const std::string text = reason(f, language);
            texts.insert(text);
            for (const std::string& part : c.present) EXPECT_TRUE(contains(text, part)) << text;
            for (const std::string& part : c.absent) EXPECT_FALSE(contains(text, part)) << text;
        }
        EXPECT_EQ(texts.size(), 3u);
    }
    // The three kinds of permission advice differ from each other.
    std::set<std::string> advice;
    for (const char* group : {"uucp", "root", ""}) {
        LinkFailure f = failureOf(LinkError::PermissionDenied);
        f.group = group;
        advice.insert(reason(f, Simplified));
    }
    EXPECT_EQ(advice.size(), 3u);
}

// The label comes first in each language, with whatever part of it is known;
// only its words (on-board) are the language's, the facts stay as they are.
TEST(Reasons, DeviceLabelComesFirst) {
    struct Case {
        int comNo;
        const char* device;
        const char* label;
        bool onboard;
        std::array<const char*, 3> prefix;   // English, simplified, traditional
    };
    const Case cases[] = {
        {3, "/dev/ttyUSB0", "FT232R, A50285BI", false, {"COM3 = /dev/ttyUSB0 (FT232R, A50285BI)",
                                                       "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)",
                                                       "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)"}},
        {3, "/dev/ttyUSB0", "", false, {"COM3 = /dev/ttyUSB0", "COM3 = /dev/ttyUSB0", "COM3 = /dev/ttyUSB0"}},
        {12, "", "", false, {"COM12", "COM12", "COM12"}},
        {0, "/dev/ttyS0", "", true, {"/dev/ttyS0 (on-board)", "/dev/ttyS0 (板载)", "/dev/ttyS0 (板載)"}},
        {1, "/dev/ttyS0", "16550A", true, {"COM1 = /dev/ttyS0 (on-board, 16550A)", "COM1 = /dev/ttyS0 (板载, 16550A)",
                                           "COM1 = /dev/ttyS0 (板載, 16550A)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix[0]);
        LinkFailure f = failureOf(LinkError::WriteFailed);
        f.comNo = c.comNo;
        f.device = c.device;
        f.deviceLabel = c.label;
        f.onboardDevice = c.onboard;
        EXPECT_EQ(reason(f, English).rfind(std::string(c.prefix[0]) + ": ", 0), 0u) << reason(f, English);
        EXPECT_EQ(reason(f, Simplified).rfind(std::string(c.prefix[1]) + "：", 0), 0u) << reason(f, Simplified);
        EXPECT_EQ(reason(f, Traditional).rfind(std::string(c.prefix[2]) + "：", 0), 0u) << reason(f, Traditional);
    }
}

// A port's label in the port list: the words that are not facts in the
// language asked, the rest as the system gives it.
TEST(Reasons, PortLabelWordsInEachLanguage) {
    PortReportEntry onboard;
    onboard.comNumber = 1;
    onboard.devicePath = "/dev/ttyS0";
    onboard.onboard = true;
    PortReportEntry unnumbered;
    unnumbered.devicePath = "/dev/ttyUSB7";
    unnumbered.usbProduct = "CP2102";
    PortReportEntry raw;
    raw.comNumber = 6;
    raw.network = true;
    raw.devicePath = "socket://127.0.0.1:4001";
    raw.driver = "raw TCP";
    raw.serversLineSetting = true;
    struct Case {
        const PortReportEntry* entry;
        std::array<const char*, 3> label;   // English, simplified, traditional
    };
    const Case cases[] = {
        {&onboard, {"COM1 = /dev/ttyS0 (on-board)", "COM1 = /dev/ttyS0 (板载)", "COM1 = /dev/ttyS0 (板載)"}},
        {&unnumbered, {"no COM number: /dev/ttyUSB7 (CP2102)", "无串口号：/dev/ttyUSB7 (CP2102)",
                       "無串口號：/dev/ttyUSB7 (CP2102)"}},
        {&raw, {"COM6 = socket://127.0.0.1:4001 (raw TCP, the line setting is the server's)",
                "COM6 = socket://127.0.0.1:4001 (原始 TCP，通讯设定由设备服务器决定)",
                "COM6 = socket://127.0.0.1:4001 (原始 TCP，通訊設定由裝置伺服器決定)"}},
    };
    for (const Case& c : cases)
        for (int language : {English, Simplified, Traditional})
            EXPECT_EQ(portLabelText(*c.entry, language), c.label[std::size_t(language)]);
    // The label the JSON output and the trace carry stays English.
    EXPECT_EQ(portLabel(onboard), "COM1 = /dev/ttyS0 (on-board)");
}

TEST(ScanSummary, OneLinePerReasonWithItsComNumbersWhatToDoFirst) {
    LinkFailure permission = failureOf(LinkError::PermissionDenied);
    permission.device = "/dev/ttyUSB0";
    permission.group = "dialout";
    LinkFailure opened;   // opened, no controller answered
    opened.device = "/dev/ttyUSB1";
    LinkFailure refused = failureOf(LinkError::LineSettingRefused);
    refused.device = "/dev/ttyUSB1";
    LinkFailure missing = failureOf(LinkError::NoSuchPort);

    // COM4 opened at the first settings and refused a later one; COM2 opened
    // every time; the failure's own COM number does not matter. The missing
    // numbers share one line, after every port that exists.
    std::vector<ops::PortTry> ports = {
        {1, missing}, {3, permission}, {4, opened}, {4, refused}, {4, opened}, {2, LinkFailure{}}, {2, LinkFailure{}},
    };
    for (int n = 5; n <= 16; ++n) ports.push_back({n, missing});
    EXPECT_EQ(summary(ports, false, English),
              "COM3 = /dev/ttyUSB0: permission denied. The device belongs to group dialout: add yourself with "
              "`sudo usermod -aG dialout $USER`, then log out and in again.\n"
              "COM4 = /dev/ttyUSB1: line setting refused. The device does not take this speed or parity: "
              "choose another line setting.\n"
              "COM2: opened, but no controller answered\n"
              "COM1, COM5-16: no such port");
    EXPECT_EQ(summary(ports, false, Traditional).rfind("COM3 = /dev/ttyUSB0：沒有權限開啟。", 0), 0u);
    EXPECT_EQ(summary({}, false, English), "");
    // A stopped scan says so first, in each language.
    EXPECT_EQ(summary({{1, missing}}, true, English), "Scan stopped\nCOM1: no such port");
    EXPECT_EQ(summary({}, true, Simplified), "扫描已停止");
    EXPECT_EQ(summary({}, true, Traditional), "掃描已停止");
}

// The window's scan with the box beside "Baud Rate" ticked tried one setting:
// where a port opened, that leads, with how to try all twelve; qx530ctl's
// --line is named as such. A scan that opened nothing has no use for it.
TEST(ScanSummary, OneSettingTriedLeadsWhereAPortOpened) {
    LinkFailure noReply = failureOf(LinkError::NoReply);
    LinkFailure missing = failureOf(LinkError::NoSuchPort);
    std::vector<ops::PortTry> ports = {{1, missing}, {2, missing}, {3, noReply}};
    for (int n = 4; n <= 16; ++n) ports.push_back({n, missing});
    struct Case {
        const char* name;
        SettingLimit limit;
        int language;
        std::vector<ops::PortTry> ports;
        std::string first;   // empty: no line of the limit at all
    };
    const Case cases[] = {
        {"box ticked", SettingLimit::BoxTicked, English, ports,
         "Only the line setting 38400,e,8,1 was tried, because the box beside \"Baud Rate\" is ticked: untick it "
         "and scan again to try all twelve."},
        {"box ticked, simplified", SettingLimit::BoxTicked, Simplified, ports,
         "只尝试了通讯设定 38400,e,8,1，因为“Baud Rate”旁的方框已勾选：请取消勾选后再扫描一次，以尝试全部十二种通讯设定。"},
        {"box ticked, traditional", SettingLimit::BoxTicked, Traditional, ports,
         "只嘗試了通訊設定 38400,e,8,1，因為「Baud Rate」旁的方框已勾選：請取消勾選後再掃描一次，以嘗試全部十二種通訊設定。"},
        {"--line", SettingLimit::LineOption, English, ports,
         "Only the line setting 38400,e,8,1 was tried (--line): leave out --line to try all twelve."},
        {"no port opened", SettingLimit::BoxTicked, English, {{1, missing}, {2, missing}}, ""},
        {"every setting tried", SettingLimit::None, English, ports, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanSummaryFacts facts;
        facts.ports = c.ports;
        facts.limit = c.limit;
        facts.onlySetting = "38400,e,8,1";
        const ScanSummary made = scanSummary(facts, c.language);
        const std::string text = made.text.toStdString();
        EXPECT_EQ(made.leadsWithAction, !c.first.empty());
        if (c.first.empty()) {
            EXPECT_EQ(text.find("38400"), std::string::npos) << text;
            continue;
        }
        const auto lines = made.text.split('\n');
        ASSERT_EQ(lines.size(), 3) << text;   // the setting, COM3's reason, the missing numbers
        EXPECT_EQ(lines[0].toStdString(), c.first);
        EXPECT_TRUE(lines[1].startsWith("COM3")) << text;
        EXPECT_TRUE(lines[2].startsWith("COM1-2, COM4-16")) << text;
    }
}

// Replies that made no valid frame at a COM number say that several
// controllers may share its line and how to reach them, whatever the port's
// last try ended with; the line comes after a port problem and before the
// setting limit, and is worth showing at once.
TEST(ScanSummary, GarbledRepliesSayTheLineMayBeSharedAndHowToReachIt) {
    LinkFailure permission = failureOf(LinkError::PermissionDenied);
    permission.device = "/dev/ttyUSB0";
    permission.group = "dialout";
    const LinkFailure noReply = failureOf(LinkError::NoReply);
    const LinkFailure missing = failureOf(LinkError::NoSuchPort);
    ScanSummaryFacts facts;
    // COM3 garbled at one try and silent at a later one; COM5 garbled with a bad CRC last.
    facts.ports = {{1, missing},         {2, permission}, {3, noReply, true}, {3, noReply},
                   {4, noReply},         {5, failureOf(LinkError::BadCrc), true}};
    for (int n = 6; n <= 16; ++n) facts.ports.push_back({n, missing});
    facts.limit = SettingLimit::BoxTicked;
    facts.onlySetting = "19200,e,8,1";

    const ScanSummary made = scanSummary(facts, English);
    EXPECT_TRUE(made.leadsWithAction);
    const auto lines = made.text.split('\n');
    ASSERT_EQ(lines.size(), 5) << made.text.toStdString();
    EXPECT_TRUE(lines[0].startsWith("COM2 = /dev/ttyUSB0: permission denied")) << lines[0].toStdString();
    EXPECT_EQ(lines[1].toStdString(),
              "COM3, COM5: replies came back that made no valid frame: several controllers may be answering at once "
              "on this line. The window works with one controller per COM number; qx530ctl discover --ids 01-99 "
              "finds each of them by its ID.");
    EXPECT_TRUE(lines[2].startsWith("Only the line setting 19200,e,8,1")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("COM4: no reply in time")) << lines[3].toStdString();
    EXPECT_EQ(lines[4].toStdString(), "COM1, COM6-16: no such port");

    const std::pair<int, const char*> shared[] = {
        {Simplified, "COM3, COM5：收到的回应不构成有效的帧：此线路上可能有多台控制器同时回应。"},
        {Traditional, "COM3, COM5：收到的回應不構成有效的訊框：此線路上可能有多台控制器同時回應。"},
    };
    for (const auto& [language, start] : shared) {
        SCOPED_TRACE(language);
        const std::string line = scanSummary(facts, language).text.split('\n')[1].toStdString();
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_TRUE(contains(line, "qx530ctl discover --ids 01-99")) << line;
    }

    // Alone, it still leads: the person can act on it.
    ScanSummaryFacts alone;
    alone.ports = {{3, noReply, true}};
    EXPECT_TRUE(scanSummary(alone, English).leadsWithAction);
    alone.ports[0].garbledReply = false;
    EXPECT_FALSE(scanSummary(alone, English).leadsWithAction);
}

// Windows ports numbered above 16 lead a scan that found nothing, with both
// ways to reach them, in each language; the port list says the same.
TEST(ScanSummary, PortsBeyondSixteenSayHowToReachThem) {
    const std::array<std::vector<std::string>, 3> words = {{
        {"COM17, COM20 cannot be reached", "Device Manager", "1 to 16", "qx530ctl --device COM17."},
        {"COM17, COM20 无法使用", "设备管理器", "1 到 16", "qx530ctl --device COM17 直接使用"},
        {"COM17, COM20 無法使用", "裝置管理員", "1 到 16", "qx530ctl --device COM17 直接使用"},
    }};
    ScanSummaryFacts facts;
    facts.ports = {{1, failureOf(LinkError::NoReply)}, {2, failureOf(LinkError::NoSuchPort)}};
    facts.beyondReach = {"COM17", "COM20"};
    for (int language : {English, Simplified, Traditional}) {
        SCOPED_TRACE(language);
        const ScanSummary made = scanSummary(facts, language);
        const std::string first = made.text.split('\n').front().toStdString();
        EXPECT_EQ(first, beyondReachText(facts.beyondReach, language));
        for (const std::string& part : words[std::size_t(language)]) EXPECT_TRUE(contains(first, part)) << first;
        EXPECT_TRUE(made.leadsWithAction);
    }
    EXPECT_EQ(beyondReachText({}, English), "");
}

// Lines others add go where their kind says, whatever the order they come in.
TEST(ScanSummary, LinesKeepTheOrderOfTheirKinds) {
    using Kind = ScanReasonLines::Kind;
    ScanReasonLines lines;
    lines.add(Kind::Missing, "missing");
    lines.add(Kind::NoAnswer, "silent 1");
    lines.add(Kind::Setup, "setup");
    lines.add(Kind::NoAnswer, "silent 2");
    lines.add(Kind::Stopped, "stopped");
    lines.add(Kind::PortProblem, "");   // nothing to say adds nothing
    EXPECT_EQ(lines.text(), "stopped\nsetup\nsilent 1\nsilent 2\nmissing");
    EXPECT_TRUE(lines.leadsWithAction());

    const std::pair<std::vector<int>, const char*> ranges[] = {
        {{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "COM1-2, COM4-16"},
        {{3}, "COM3"},
        {{1, 3, 5}, "COM1, COM3, COM5"},
        {{15, 16}, "COM15-16"},
        {{}, ""},
    };
    for (const auto& [numbers, text] : ranges) EXPECT_EQ(comRanges(numbers), text);
}

TEST(ScanProgress, NumbersInEachLanguage) {
    EXPECT_EQ(progress(7, 3, English), "COM 7 of 16, setting 3 of 12");
    EXPECT_EQ(progress(7, 3, Simplified), "第 7 个串口（共 16 个），第 3 种通讯设定（共 12 种）");
    EXPECT_EQ(progress(16, 12, Traditional), "第 16 個串口（共 16 個），第 12 種通訊設定（共 12 種）");
    EXPECT_EQ(progress(1, 1, -1), "COM 1 of 16, setting 1 of 12");
}
