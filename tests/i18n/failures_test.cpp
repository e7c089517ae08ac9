// The table of failures: a row for every failure, the port list's words in
// the three languages, and the holders told from their facts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "i18n/failures.h"

namespace {

bool hasHan(const std::string& text) {
    // UTF-8 lead bytes E4..E9 start the CJK unified ideographs U+4E00..U+9FFF.
    for (unsigned char c : text)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

LinkFailure failureOf(LinkError error) {
    LinkFailure f;
    f.error = error;
    return f;
}

}  // namespace

// A failure without its own row would borrow another's name; the names are
// what scripts read, so each is its own, and a failure of the port makes
// qx530ctl exit 3 where the controller's makes it exit 1.
TEST(Failures, EveryFailureHasARowOfItsOwn) {
    const std::set<LinkError> portProblems = {
        LinkError::NoSuchPort,         LinkError::PermissionDenied, LinkError::PortInUse, LinkError::NotSerialDevice,
        LinkError::LineSettingRefused, LinkError::SystemError,      LinkError::WriteFailed, LinkError::PortGone,
        LinkError::HostNotFound,       LinkError::ConnectionRefused, LinkError::NetworkTimeout,
        LinkError::ConnectionClosed,
    };
    std::set<std::string> names, traceWords;
    for (int e = int(LinkError::None); e <= int(LinkError::Stopped); ++e) {
        const LinkError error = LinkError(e);
        const std::string name = linkErrorName(error);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second);
        EXPECT_TRUE(traceWords.insert(traceWord(error)).second);
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos);
        EXPECT_EQ(isPortProblem(error), portProblems.count(error) == 1);
    }
}

// The port list in each language: the English lines scripts and people know,
// and Chinese ones that are Chinese, with the facts filled in.
TEST(Failures, PortListInEachLanguage) {
    LinkFailure held = failureOf(LinkError::PortInUse);
    held.holders = {{4242, "minicom"}};
    LinkFailure likely = failureOf(LinkError::PortInUse);
    likely.modemManagerLikely = true;
    LinkFailure nextLogin = failureOf(LinkError::PermissionDenied);
    nextLogin.group = "dialout";
    nextLogin.userInGroup = true;
    LinkFailure refused = failureOf(LinkError::SystemError);
    refused.systemText = "Input/output error";
    LinkFailure otherCopy = failureOf(LinkError::PortInUse);
    otherCopy.holders = {PortHolder::anotherCopy()};
    LinkFailure notListening = failureOf(LinkError::ConnectionRefused);
    notListening.systemText = "Connection refused";
    struct Case {
        const char* name;
        LinkFailure availability;
        const char* state;
        const char* english;
    };
    const Case cases[] = {
        {"ready", LinkFailure{}, "ready", "ready"},
        {"missing", failureOf(LinkError::NoSuchPort), "missing", "missing (not plugged in)"},
        {"held, holder unseen", failureOf(LinkError::PortInUse), "in-use", "in use by another program"},
        {"held by a named program", held, "in-use", "in use by minicom (pid 4242)"},
        {"likely ModemManager", likely, "in-use",
         "in use by another program, likely ModemManager. ModemManager examines newly plugged modem-like devices "
         "for some seconds: wait and try again, or keep it away from this device with a udev rule "
         "(ID_MM_DEVICE_IGNORE)."},
        {"in the group since this login", nextLogin, "permission-denied",
         "permission denied. The device belongs to group dialout and you are in group dialout, but this login "
         "began before you were added: log out and in again."},
        {"other refusal", refused, "unusable", "system error (Input/output error)"},
        {"network port held by another copy", otherCopy, "in-use", "in use by another qx530config or qx530ctl on this PC"},
        {"device server not listening", notListening, "unusable", "connection refused (Connection refused)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(portStateName(c.availability.error), std::string(c.state));
        EXPECT_EQ(portStateText(c.availability, 0), c.english);
        EXPECT_EQ(portListLine("COM3 = /dev/ttyUSB0", c.availability, 0), std::string("COM3 = /dev/ttyUSB0: ") + c.english);
        const std::string gb = portStateText(c.availability, 1);
        const std::string big5 = portStateText(c.availability, 2);
        EXPECT_TRUE(hasHan(gb)) << gb;
        EXPECT_TRUE(hasHan(big5)) << big5;
        EXPECT_EQ(gb.find('{'), std::string::npos) << gb;
        EXPECT_EQ(portListLine("COM3", c.availability, 1), "COM3：" + gb);
    }
    EXPECT_NE(portStateText(held, 1).find("minicom (pid 4242)"), std::string::npos);
    EXPECT_NE(portStateText(nextLogin, 2).find("dialout"), std::string::npos);
}

// Holders are facts; the words around them are the language's.
TEST(Failures, HoldersToldFromTheirFacts) {
    const std::vector<PortHolder> holders = {
        {4242, "minicom"}, {977, "qx530config", true}, {12, ""}, PortHolder::anotherCopy()};
    EXPECT_EQ(holderNames(holders, 0),
              "minicom (pid 4242), this program (qx530config, pid 977), a program (pid 12), "
              "another qx530config or qx530ctl on this PC");
    EXPECT_EQ(holderNames(holders, 1),
              "minicom (pid 4242), 本程序 (qx530config, pid 977), 某个程序 (pid 12), 本机上的另一个 qx530config 或 qx530ctl");
    EXPECT_EQ(holderNames(holders, 2),
              "minicom (pid 4242), 本程式 (qx530config, pid 977), 某個程式 (pid 12), 本機上的另一個 qx530config 或 qx530ctl");
    EXPECT_EQ(holderNames({}, 0), "");

    // The holders reach the reason; the group gives the command that fixes it.
    LinkFailure denied = failureOf(LinkError::PermissionDenied);
    denied.group = "uucp";
    EXPECT_EQ(groupFixCommand(denied), "sudo usermod -aG uucp $USER");
    denied.group = "root";
    EXPECT_EQ(groupFixCommand(denied), "");
    LinkFailure held = failureOf(LinkError::PortInUse);
    held.comNo = 3;
    held.holders = {{7, "minicom"}};
    EXPECT_EQ(describeFailure(held), "COM3: in use by minicom (pid 7)");
}

// A raw TCP port cannot take a line setting: the reason says whose setting it
// is and what to do, in every language, without borrowing the system's words.
TEST(Failures, LineSettingOfARawNetworkPortIsTheServers) {
    LinkFailure fixed = failureOf(LinkError::LineSettingRefused);
    fixed.device = "socket://127.0.0.1:4001";
    fixed.lineSettingIsServers = true;
    EXPECT_EQ(linkErrorName(fixed.error), std::string("line-setting-refused"));
    EXPECT_EQ(failureText(fixed, 0, true),
              "socket://127.0.0.1:4001: the line setting is the device server's (raw TCP) and cannot be changed "
              "from here. Set the line setting on the device server, or reach the port through an rfc2217:// URL.");
    for (int language : {1, 2}) EXPECT_TRUE(hasHan(failureText(fixed, language, true))) << language;
    fixed.lineSettingIsServers = false;
    EXPECT_EQ(describeFailure(fixed), "socket://127.0.0.1:4001: line setting refused");
}
