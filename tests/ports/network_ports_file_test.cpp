// The network-ports file: COM numbers for network ports, lines that cannot be
// read reported, and edits that touch only their own line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../store/temp_folder.h"
#include "ports/network_ports_file.h"

namespace {

// Only text the parser accepts may be passed: the url member of its result is dereferenced as it
// stands, and the tests compare URLs through it rather than as strings.
NetworkUrl url(const char* text) { return *parseNetworkUrl(text).url; }

// Its lines count from 1 as the expectations below do: 2 and 4 are good (com6 in lower case, with
// a tab and surrounding blanks), 1 and 3 count as neither, and 5 to 10 each fail one way.
const char* const kFile =
    "# device servers of building B\n"
    "COM5 rfc2217://127.0.0.3:7000\n"
    "\n"
    "  com6\tsocket://[fe80::1%eth0]:4001  \n"
    "COM17 rfc2217://host:1\n"
    "COM7\n"
    "COM8 telnet://host:23\n"
    "COM5 socket://elsewhere:1\n"
    "COM9 rfc2217://a:1 extra\n"
    "PORT3 rfc2217://a:1\n";

}  // namespace

TEST(NetworkPortsFile, GoodLinesGiveNumbersBadLinesAreNamed) {
    const NetworkPorts ports = parseNetworkPorts(kFile);
    ASSERT_EQ(ports.ports.size(), 2u);
    EXPECT_EQ(ports.ports.at(5), url("rfc2217://127.0.0.3:7000"));
    EXPECT_EQ(ports.ports.at(6), url("socket://[fe80::1%eth0]:4001"));

    struct Bad {
        int lineNo;
        ConfigFileError problem;
    };
    // Listed in file order; COM17 gets NoComNumber just like PORT3, so a number above 16 counts as
    // no number at all.
    const Bad expected[] = {
        {5, ConfigFileError::NoComNumber},
        {6, ConfigFileError::NoUrl},
        {7, ConfigFileError::BadUrl},
        {8, ConfigFileError::ComNumberTwice},
        {9, ConfigFileError::ExtraWords},
        {10, ConfigFileError::NoComNumber},
    };
    // The comment and blank lines are not reported, so six problems come from ten lines.
    ASSERT_EQ(ports.unreadable.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(ports.unreadable[i].lineNo, expected[i].lineNo);
        EXPECT_EQ(ports.unreadable[i].error, expected[i].problem);
    }
    EXPECT_EQ(ports.unreadable[2].url, "telnet://host:23");
    EXPECT_EQ(ports.unreadable[2].urlProblem, UrlProblem::UnknownScheme);
    EXPECT_EQ(ports.unreadable[3].comNo, 5);
    EXPECT_EQ(ports.unreadable[3].line, "COM5 socket://elsewhere:1");
}

// An edit changes the line in force for its number (the first that gives it
// a URL) and nothing else, byte for byte, and says what stands on the
// number's other lines afterwards.
TEST(NetworkPortsFile, EditsChangeTheLineInForceAlone) {
    const std::string twice = "COM7 socket://127.0.0.1:2\n# hall\nCOM7 socket://127.0.0.1:3\n";
    const std::string badFirst = "COM7 telnet://x:1\nCOM7 socket://127.0.0.1:3";
    std::string replacedCom6 = kFile;
    replacedCom6.replace(replacedCom6.find("  com6"), std::string("  com6\tsocket://[fe80::1%eth0]:4001  ").size(),
                         "COM6 rfc2217://new:2");
    // lineNo is the line edited, or 0 when nothing was; earlierUrl is "" when no line was in
    // force; nowLineNo is the line in force after the edit, or 0; otherLines are the number's
    // remaining lines, numbered as they stand after the edit.
    struct Case {
        const char* what;
        std::string text;
        int comNo;
        const char* url;   // null: remove
        std::string expected;
        int lineNo;
        const char* earlierUrl;
        int nowLineNo;
        std::vector<int> otherLines;
    };
    const Case cases[] = {
        {"replaced among comments, blanks and unreadable lines", kFile, 6, "rfc2217://new:2", replacedCom6, 4,
         "socket://[fe80::1%eth0]:4001", 4, {}},
        {"a later line of the number stays", twice, 7, "socket://127.0.0.1:9",
         "COM7 socket://127.0.0.1:9\n# hall\nCOM7 socket://127.0.0.1:3\n", 1, "socket://127.0.0.1:2", 1, {3}},
        {"an unreadable first line stays; the line in force is replaced", badFirst, 7, "socket://127.0.0.1:9",
         "COM7 telnet://x:1\nCOM7 socket://127.0.0.1:9", 2, "socket://127.0.0.1:3", 2, {1}},
        {"no line in force: a line added, the unreadable one kept", "COM7\n# x", 7, "socket://127.0.0.1:9",
         "COM7\n# x\nCOM7 socket://127.0.0.1:9\n", 3, "", 3, {1}},
        {"CRLF and no final line break kept", "# a\r\nCOM5 socket://a:1\r\nCOM6 socket://b:2", 5, "socket://c:3",
         "# a\r\nCOM5 socket://c:3\r\nCOM6 socket://b:2", 2, "socket://a:1", 2, {}},
        {"added to a CRLF file", "COM1 socket://a:1\r\nCOM2 socket://b:2", 3, "socket://c:3",
         "COM1 socket://a:1\r\nCOM2 socket://b:2\r\nCOM3 socket://c:3\r\n", 3, "", 3, {}},
        {"added to nothing", "", 3, "socket://a:1", "COM3 socket://a:1\n", 1, "", 1, {}},
        {"the same URL: the line stays as written", "  COM5\tsocket://a:1  \n", 5, "socket://a:1",
         "  COM5\tsocket://a:1  \n", 1, "socket://a:1", 1, {}},
        {"removed: the later line gives the number now", twice, 7, nullptr, "# hall\nCOM7 socket://127.0.0.1:3\n", 1,
         "socket://127.0.0.1:2", 2, {}},
        {"removed: the unreadable line stays", badFirst, 7, nullptr, "COM7 telnet://x:1\n", 2, "socket://127.0.0.1:3", 0,
         {1}},
        {"nothing in force to remove", "COM7\n", 7, nullptr, "COM7\n", 0, "", 0, {1}},
        {"removed from the middle", kFile, 5, nullptr,
         "# device servers of building B\n\n  com6\tsocket://[fe80::1%eth0]:4001  \nCOM17 rfc2217://host:1\n"
         "COM7\nCOM8 telnet://host:23\nCOM5 socket://elsewhere:1\nCOM9 rfc2217://a:1 extra\nPORT3 rfc2217://a:1\n",
         2, "rfc2217://127.0.0.3:7000", 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only withNetworkPort takes a path, which is why the path on other lines is checked only
        // when a URL is given.
        const EditedNetworkPorts edited =
            c.url ? withNetworkPort(c.text, c.comNo, url(c.url), "/cfg/network-ports") : withoutNetworkPort(c.text, c.comNo);
        EXPECT_EQ(edited.text, c.expected);
        // changed must match exactly whether the text differs; in the same-URL case the oddly
        // spaced line stays and nothing counts as changed.
        EXPECT_EQ(edited.edit.changed, c.text != c.expected);
        EXPECT_EQ(edited.edit.lineNo, c.lineNo);
        EXPECT_EQ(edited.edit.earlierUrl, c.earlierUrl);
        EXPECT_EQ(edited.edit.nowLineNo, c.nowLineNo);
        EXPECT_EQ(edited.edit.nowUrl.has_value(), c.nowLineNo > 0);
        // When adding, the URL now in force is the one just written; after a removal it is
        // whatever later line took over, so it is not compared.
        if (c.url && c.nowLineNo > 0) {
            EXPECT_EQ(*edited.edit.nowUrl, url(c.url));
        }
        std::vector<int> others;
        for (const ConfigFileProblem& line : edited.edit.otherLines) {
            others.push_back(line.lineNo);
            EXPECT_EQ(line.comNo, c.comNo);
            if (c.url) {
                EXPECT_EQ(line.path, "/cfg/network-ports");
            }
        }
        EXPECT_EQ(others, c.otherLines);
    }
}

TEST(NetworkPortsFile, SavedInOneStepAndNeverWhenUnreadable) {
    storetest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string config = folder / "config";

    // The config folder has no file yet, and loading gives no ports.
    EXPECT_TRUE(loadNetworkPorts(config).ports.empty());
    NetworkPortsEdit edit = addNetworkPort(config, 5, url("rfc2217://127.0.0.1:7000"));
    ASSERT_TRUE(edit.ok()) << edit.problem.systemText;
    EXPECT_TRUE(edit.changed);
    EXPECT_EQ(loadNetworkPorts(config).ports.at(5), url("rfc2217://127.0.0.1:7000"));

    // Removing a number that no line gives still succeeds, but leaves changed false.
    edit = removeNetworkPort(config, 9);
    EXPECT_TRUE(edit.ok());
    EXPECT_FALSE(edit.changed);
    edit = removeNetworkPort(config, 5);
    EXPECT_TRUE(edit.ok() && edit.changed);
    EXPECT_TRUE(loadNetworkPorts(config).ports.empty());

    // A file that cannot be read (here: a folder in its place) is reported
    // and not replaced by an edit.
    std::filesystem::remove(networkPortsPath(config));
    // A directory now takes the file's place, so loading reports NetworkPortsNotAFile instead of
    // reading it as empty.
    std::filesystem::create_directory(networkPortsPath(config));
    const ConfigFileProblem unreadable = loadNetworkPorts(config).fileProblem;
    EXPECT_EQ(unreadable.error, ConfigFileError::NetworkPortsNotAFile);
    EXPECT_EQ(unreadable.path, networkPortsPath(config));
    // The add must fail with the same error and a system message, and must leave the directory in
    // place rather than writing a file over it.
    edit = addNetworkPort(config, 5, url("socket://a:1"));
    EXPECT_FALSE(edit.ok());
    EXPECT_EQ(edit.problem.error, ConfigFileError::NetworkPortsNotAFile);
    EXPECT_FALSE(edit.problem.systemText.empty());
    EXPECT_TRUE(std::filesystem::is_directory(networkPortsPath(config)));
}
