// What discovery and the holder search make of the text of /sys, /dev and
// /proc, including the texts that once gave wrong answers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "transport/system_text.h"

using namespace std::string_literals;

// Each row gives a name and the kind classifyTtyName must report; the index column is compared
// only for Onboard rows, so the zeros in the other rows are never checked.
TEST(SystemText, TtyNames) {
    struct Case {
        const char* name;
        TtyNameKind kind;
        int onboardIndex;
    };
    // Only ttyS followed by a plain decimal number that fits counts as onboard; ttyUSB and ttyACM
    // names are Other, and names outside these prefixes, tty7 and the empty name included, are
    // NotSerial.
    const Case cases[] = {
        {"ttyS0", TtyNameKind::Onboard, 0},
        {"ttyS31", TtyNameKind::Onboard, 31},
        {"ttyUSB0", TtyNameKind::Other, 0},
        {"ttyACM12", TtyNameKind::Other, 0},
        {"ttyS", TtyNameKind::Other, 0},
        // Not as the kernel writes it: a second name for ttyS2's number.
        {"ttyS02", TtyNameKind::Other, 0},
        // Too large for a port index; it once overflowed into the COM number.
        {"ttyS2147483647", TtyNameKind::Other, 0},
        {"ttyS99999999999", TtyNameKind::Other, 0},
        {"tty", TtyNameKind::NotSerial, 0},
        {"tty7", TtyNameKind::NotSerial, 0},
        {"console", TtyNameKind::NotSerial, 0},
        {"ptmx", TtyNameKind::NotSerial, 0},
        {".", TtyNameKind::NotSerial, 0},
        {"", TtyNameKind::NotSerial, 0},
    };
    for (const Case& c : cases) {
        const TtyName name = classifyTtyName(c.name);
        // The name is streamed after each expectation so that a failing row says which name it
        // was.
        EXPECT_EQ(name.kind, c.kind) << c.name;
        if (c.kind == TtyNameKind::Onboard) {
            EXPECT_EQ(name.onboardIndex, c.onboardIndex) << c.name;
        }
    }
}

TEST(SystemText, AttributesAndTypes) {
    // sysfsAttributeValue keeps the first line only and drops trailing blanks: the FT232R text
    // loses " \t\r" and everything after the newline, and a text that begins with a newline gives
    // an empty value.
    EXPECT_EQ(sysfsAttributeValue("0403\n"), "0403");
    EXPECT_EQ(sysfsAttributeValue("FT232R USB UART \t\r\nsecond line"), "FT232R USB UART");
    EXPECT_EQ(sysfsAttributeValue(""), "");
    EXPECT_EQ(sysfsAttributeValue("\n4"), "");
    // A count of zero, a blank value and a missing value all read as no onboard UART; only a
    // nonzero count reads as present.
    EXPECT_TRUE(onboardUartPresent("4\n"));
    EXPECT_FALSE(onboardUartPresent("0\n"));
    EXPECT_FALSE(onboardUartPresent(" \n"));
    EXPECT_FALSE(onboardUartPresent(""));
}

// linkTargetName keeps only what follows the last slash, so a target that ends in a slash gives an
// empty name.
TEST(SystemText, SerialLinksNameTheirDeviceByTheSmallestLink) {
    EXPECT_EQ(linkTargetName("../../ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(linkTargetName("ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(linkTargetName("../../"), "");
    // Both usb-a and usb-b point at ttyUSB0, and the map keeps usb-a, the smaller link name by
    // string order, even though usb-b comes first; each device appears once as a key.
    const auto names = serialLinkNames({{"usb-b", "../../ttyUSB0"}, {"usb-a", "../../ttyUSB0"}, {"usb-c", "../../ttyACM0"}});
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"ttyUSB0", "usb-a"}, {"ttyACM0", "usb-c"}}));
}

TEST(SystemText, ProcessesAndTheirNames) {
    // Trailing line ends are dropped, however many there are, but inner spaces stay, so "a
    // b\r\n\n" gives "a b".
    EXPECT_EQ(commProgramName("minicom\n"), "minicom");
    EXPECT_EQ(commProgramName("a b\r\n\n"), "a b");
    // Only names made of digits with a value from 1 to INT_MAX are pids: 2147483647 is INT_MAX
    // itself, 2147483648 is one past it and is rejected, and "0" or "000" give no pid.
    EXPECT_EQ(procEntryPid("4242"), 4242);
    EXPECT_EQ(procEntryPid("2147483647"), INT_MAX);
    // No process has pid 0, and a number beyond an int once wrapped round.
    for (const char* name : {"self", "", "0", "000", "2147483648", "4294967296", "12a"})
        EXPECT_EQ(procEntryPid(name), std::nullopt) << name;
}

TEST(SystemText, LockFiles) {
    // The binary form is the pid's four bytes in host order, copied into a string so that it sits
    // in the table beside the text forms.
    int32_t binaryPid = 4242;
    std::string binary(4, '\0');
    std::memcpy(binary.data(), &binaryPid, sizeof binaryPid);
    struct Case {
        const char* name;
        std::string text;
        int pid;
    };
    // lockFilePid answers 0 for anything it does not take as a positive pid; text may be space
    // padded and carry leading zeros, and the four-byte binary rows are read as an int32, where
    // all ones (-1) also gives 0.
    const Case cases[] = {
        {"usual form", "      4242\n", 4242},
        {"no padding", "4242", 4242},
        {"leading zeros", "0000000042\n", 42},
        {"binary", binary, 4242},
        {"binary negative", "\xff\xff\xff\xff"s, 0},
        {"garbage", "garbage\n", 0},
        {"blank", "   \n", 0},
        {"empty", "", 0},
        {"minus sign", "  -5\n", 0},
        // Beyond an int: it wrapped round to pid 1 and named init as the holder.
        {"wraps to 1", "4294967297\n", 0},
        {"far too large", "99999999999\n", 0},
        {"largest int", "2147483647", INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(lockFilePid(c.text), c.pid) << c.name;
}

// /proc/<pid>/fdinfo/<fd>: the pseudo-terminal a master stands for, and
// whether a lock is held through the descriptor.
TEST(SystemText, FdInfo) {
    // ttyIndex is optional because only a pseudo-terminal master's fdinfo carries tty-index;
    // locked reports whether a lock line was present.
    struct Case {
        const char* name;
        std::string text;
        std::optional<int> ttyIndex;
        bool locked;
    };
    // Keys match only whole, so "tty-index-old" and "locks" set nothing; the last line may lack
    // its newline, and a value that is not a non-negative int gives no index.
    const Case cases[] = {
        {"a master", "pos:\t0\nflags:\t02100002\nmnt_id:\t24\nino:\t90\ntty-index:\t7\n", 7, false},
        {"master 0", "tty-index:\t0\n", 0, false},
        {"a slave with a flock",
         "pos:\t0\nflags:\t0104002\nmnt_id:\t25\nino:\t10\nlock:\t1: FLOCK  ADVISORY  WRITE 4242 00:19:10 0 EOF\n",
         std::nullopt, true},
        {"a plain file", "pos:\t0\nflags:\t0100000\nmnt_id:\t30\nino:\t5\n", std::nullopt, false},
        {"no last line end", "tty-index:\t12", 12, false},
        {"not a number", "tty-index:\tx1\n", std::nullopt, false},
        {"negative", "tty-index:\t-1\n", std::nullopt, false},
        {"beyond an int", "tty-index:\t99999999999\n", std::nullopt, false},
        {"a key that only starts alike", "tty-index-old:\t3\nlocks:\t1\n", std::nullopt, false},
        {"empty", "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        // The trace puts the case name on both expectations below it.
        SCOPED_TRACE(c.name);
        const FdInfo info = parseFdInfo(c.text);
        EXPECT_EQ(info.ttyIndex, c.ttyIndex);
        EXPECT_EQ(info.locked, c.locked);
    }
}
