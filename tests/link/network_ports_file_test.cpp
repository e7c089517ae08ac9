// The network-ports file: COM numbers for network ports, lines that cannot be
// read reported, and edits that touch only their own line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "link/network_ports_file.h"
#include "../store/temp_folder.h"

namespace {

// The parse result is dereferenced without a check, so this helper suits only texts that parse.
NetworkUrl url(const char* text) { return *parseNetworkUrl(text).url; }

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
    const Bad expected[] = {
        {5, ConfigFileError::NoComNumber},
        {6, ConfigFileError::NoUrl},
        {7, ConfigFileError::BadUrl},
        {8, ConfigFileError::ComNumberTwice},
        {9, ConfigFileError::ExtraWords},
        {10, ConfigFileError::NoComNumber},
    };
    ASSERT_EQ(ports.unreadable.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(ports.unreadable[i].lineNo, expected[i].lineNo);
        EXPECT_EQ(ports.unreadable[i].error, expected[i].problem);
    }
    // Index 2 is the telnet line. Its entry keeps the URL text and the parser's reason for
    // rejecting it.
    EXPECT_EQ(ports.unreadable[2].url, "telnet://host:23");
    EXPECT_EQ(ports.unreadable[2].urlProblem, UrlProblem::UnknownScheme);
    EXPECT_EQ(ports.unreadable[3].comNo, 5);
    EXPECT_EQ(ports.unreadable[3].line, "COM5 socket://elsewhere:1");
}

// The replacement is written in the form "COM6 url". The original lower case, tab and padding are
// dropped, and only that one line changes.
TEST(NetworkPortsFile, EditsChangeOnlyTheirLine) {
    // Replacing keeps the comment, the blank line and every unreadable line.
    const std::string replaced = withNetworkPort(kFile, 6, url("rfc2217://new:2"));
    std::string expected = kFile;
    expected.replace(expected.find("  com6"), std::string("  com6\tsocket://[fe80::1%eth0]:4001  ").size(),
                     "COM6 rfc2217://new:2");
    EXPECT_EQ(replaced, expected);

    // An empty file gains a line ending in a newline. A file without a final newline gets one
    // before the new line is appended.
    EXPECT_EQ(withNetworkPort("", 3, url("socket://a:1")), "COM3 socket://a:1\n");
    EXPECT_EQ(withNetworkPort("# x\nCOM1 socket://a:1", 2, url("socket://b:2")),
              "# x\nCOM1 socket://a:1\nCOM2 socket://b:2\n");

    // Removing takes every line of the number, readable or not, and nothing else.
    EXPECT_EQ(withoutNetworkPort(kFile, 5),
              "# device servers of building B\n\n  com6\tsocket://[fe80::1%eth0]:4001  \nCOM17 rfc2217://host:1\n"
              "COM7\nCOM8 telnet://host:23\nCOM9 rfc2217://a:1 extra\nPORT3 rfc2217://a:1\n");
    // Removing a number that is not present returns the text unchanged, including its missing
    // final newline.
    EXPECT_EQ(withoutNetworkPort("COM1 socket://a:1", 4), "COM1 socket://a:1");
}

TEST(NetworkPortsFile, SavedInOneStepAndNeverWhenUnreadable) {
    storetest::TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string config = folder / "config";

    // A missing file loads as no ports rather than as a problem.
    EXPECT_TRUE(loadNetworkPorts(config).ports.empty());
    NetworkPortsEdit edit = addNetworkPort(config, 5, url("rfc2217://127.0.0.1:7000"));
    ASSERT_TRUE(edit.ok()) << edit.problem.systemText;
    EXPECT_TRUE(edit.changed);
    EXPECT_EQ(loadNetworkPorts(config).ports.at(5), url("rfc2217://127.0.0.1:7000"));

    edit = removeNetworkPort(config, 9);
    EXPECT_TRUE(edit.ok());
    // Removing an absent number succeeds but reports that nothing changed.
    EXPECT_FALSE(edit.changed);
    edit = removeNetworkPort(config, 5);
    EXPECT_TRUE(edit.ok() && edit.changed);
    EXPECT_TRUE(loadNetworkPorts(config).ports.empty());

    // A file that cannot be read (here: a folder in its place) is reported
    // and not replaced by an edit.
    std::filesystem::remove(networkPortsPath(config));
    // A folder at the file's path makes reading fail, which stands in for an unreadable file.
    std::filesystem::create_directory(networkPortsPath(config));
    const ConfigFileProblem unreadable = loadNetworkPorts(config).fileProblem;
    EXPECT_EQ(unreadable.error, ConfigFileError::NetworkPortsUnreadable);
    EXPECT_EQ(unreadable.path, networkPortsPath(config));
    edit = addNetworkPort(config, 5, url("socket://a:1"));
    EXPECT_FALSE(edit.ok());
    EXPECT_EQ(edit.problem.error, ConfigFileError::NetworkPortsUnreadable);
    EXPECT_FALSE(edit.problem.systemText.empty());
    // The refused edit left the folder in place, so nothing was written over it.
    EXPECT_TRUE(std::filesystem::is_directory(networkPortsPath(config)));
}
