// Numbering serial devices like COM ports, and the text of com-numbers.
#include <gtest/gtest.h>

#include <climits>

#include "ports/com_map.h"
#include "ports/com_numbering.h"

using namespace std::string_literals;

namespace {

SerialDevice onboard(int index) {
    SerialDevice device;
    device.kernelName = "ttyS" + std::to_string(index);
    device.onboardIndex = index;
    return device;
}

SerialDevice systemPort(int number) {
    SerialDevice device;
    device.kernelName = "COM" + std::to_string(number);
    device.systemComNumber = number;
    return device;
}

SerialDevice adapter(const std::string& kernelName, const std::string& byId = {}, const std::string& byPath = {}) {
    SerialDevice device;
    device.kernelName = kernelName;
    device.byIdName = byId;
    device.byPathName = byPath;
    return device;
}

std::vector<std::optional<int>> numbersOf(const ComAssignment& assignment) { return assignment.numbers; }

}  // namespace

TEST(ComNumbering, IdentityIsByIdThenByPathThenKernelName) {
    EXPECT_EQ(adapter("ttyUSB0", "usb-FTDI_A1", "pci-usb-0:1").identity(), "usb-FTDI_A1");
    EXPECT_EQ(adapter("ttyUSB0", "", "pci-usb-0:1").identity(), "pci-usb-0:1");
    EXPECT_EQ(adapter("ttyUSB0").identity(), "ttyUSB0");
}

TEST(ComNumbering, OnboardKeepsItsClassicNumberOthersTakeTheLowestFree) {
    const std::vector<SerialDevice> devices = {adapter("ttyACM0", "usb-acm"), onboard(0), onboard(2),
                                               adapter("ttyUSB0", "usb-a"), adapter("ttyUSB1", "usb-b")};
    const ComAssignment first = assignComNumbers(devices, {});
    EXPECT_EQ(numbersOf(first), (std::vector<std::optional<int>>{2, 1, 3, 4, 5}));
    EXPECT_EQ(first.remembered, (ComNumbers{{2, "usb-acm"}, {4, "usb-a"}, {5, "usb-b"}}));
    EXPECT_TRUE(first.changed);

    // Seen again in another order: same numbers, nothing new to remember.
    const std::vector<SerialDevice> again = {adapter("ttyUSB3", "usb-b"), onboard(0), adapter("ttyUSB4", "usb-a"),
                                             onboard(2), adapter("ttyACM7", "usb-acm")};
    const ComAssignment second = assignComNumbers(again, first.remembered);
    EXPECT_EQ(numbersOf(second), (std::vector<std::optional<int>>{5, 1, 4, 3, 2}));
    EXPECT_FALSE(second.changed);
}

TEST(ComNumbering, UnpluggedDevicesKeepTheirNumbers) {
    const ComNumbers remembered = {{1, "usb-gone"}, {3, "usb-also-gone"}};
    const ComAssignment assignment = assignComNumbers({adapter("ttyUSB0", "usb-new"), adapter("ttyUSB1", "usb-newer")},
                                                      remembered);
    EXPECT_EQ(numbersOf(assignment), (std::vector<std::optional<int>>{2, 4}));
    EXPECT_EQ(assignment.remembered,
              (ComNumbers{{1, "usb-gone"}, {2, "usb-new"}, {3, "usb-also-gone"}, {4, "usb-newer"}}));
}

TEST(ComNumbering, ANumberAnOnboardPortNowHoldsIsGivenUp) {
    // The adapter was COM1 before the on-board port was switched on.
    const ComAssignment assignment = assignComNumbers({onboard(0), adapter("ttyUSB0", "usb-a")}, {{1, "usb-a"}});
    EXPECT_EQ(numbersOf(assignment), (std::vector<std::optional<int>>{1, 2}));
    EXPECT_EQ(assignment.remembered, (ComNumbers{{2, "usb-a"}}));
}

TEST(ComNumbering, ADeviceFirstSeenBeforeItsLinksKeepsItsNumber) {
    // Plugged in during a scan: the tty was there, udev's links not yet.
    const ComAssignment early = assignComNumbers({onboard(0), adapter("ttyUSB0")}, {});
    EXPECT_EQ(early.remembered, (ComNumbers{{2, "ttyUSB0"}}));

    const ComAssignment later = assignComNumbers({onboard(0), adapter("ttyUSB0", "usb-a", "pci-1")}, early.remembered);
    EXPECT_EQ(later.numbers[1], 2);
    EXPECT_EQ(later.remembered, (ComNumbers{{2, "usb-a"}}));

    const ComAssignment byPathFirst = assignComNumbers({adapter("ttyUSB3", "usb-a", "pci-1")}, {{5, "pci-1"}});
    EXPECT_EQ(byPathFirst.numbers[0], 5);
    EXPECT_EQ(byPathFirst.remembered, (ComNumbers{{5, "usb-a"}}));

    // An exact identity comes first; a number already given is not adopted twice.
    const ComAssignment both = assignComNumbers({adapter("ttyUSB0", "usb-a"), adapter("ttyUSB1")},
                                                {{1, "ttyUSB1"}, {2, "ttyUSB0"}});
    EXPECT_EQ(both.numbers, (std::vector<std::optional<int>>{2, 1}));
    const ComAssignment onboardNow = assignComNumbers({onboard(1), adapter("ttyUSB0", "usb-a")}, {{2, "ttyUSB0"}});
    EXPECT_EQ(onboardNow.numbers, (std::vector<std::optional<int>>{2, 1}));
}

TEST(ComNumbering, OnlySixteenNumbers) {
    // Sixteen remembered elsewhere-plugged adapters on 1..15 and a port ttyS15
    // on 16: the seventeenth device present gets none.
    std::vector<SerialDevice> devices;
    devices.reserve(17);
    for (int i = 0; i < 16; ++i) devices.push_back(adapter("ttyUSB" + std::to_string(i), "usb-" + std::to_string(i)));
    devices.push_back(onboard(15));
    const ComAssignment assignment = assignComNumbers(devices, {});
    for (int i = 0; i < 15; ++i) EXPECT_EQ(assignment.numbers[i], i + 1) << i;
    EXPECT_EQ(assignment.numbers[15], std::nullopt);
    EXPECT_EQ(assignment.numbers[16], 16);
    EXPECT_EQ(assignment.remembered.size(), 15u);
    EXPECT_EQ(assignment.remembered.count(16), 0u);

    // An on-board ttyS16 or beyond has no classic number within 1..16.
    const ComAssignment high = assignComNumbers({onboard(20)}, {});
    EXPECT_EQ(high.numbers[0], 1);
}

TEST(ComNumbering, ANumberIsNeverGivenTwice) {
    // Two ports claiming one number (ttyS2 twice over, Windows' COM5 twice):
    // the first keeps it; an index beyond any number does not overflow.
    const ComAssignment onboardTwice = assignComNumbers({onboard(2), onboard(2), adapter("ttyUSB0", "usb-a")}, {});
    EXPECT_EQ(numbersOf(onboardTwice), (std::vector<std::optional<int>>{3, 1, 2}));
    const ComAssignment systemTwice = assignComNumbers({systemPort(5), systemPort(5)}, {});
    EXPECT_EQ(numbersOf(systemTwice), (std::vector<std::optional<int>>{5, std::nullopt}));
    const ComAssignment largest = assignComNumbers({onboard(INT_MAX)}, {});
    EXPECT_EQ(numbersOf(largest), (std::vector<std::optional<int>>{1}));
}

TEST(ComNumbering, OnlyIdentitiesTheFileCanHoldAreRemembered) {
    // A link name with a blank or a control character would make com-numbers
    // unreadable, and every number in it lost at the next start.
    for (const std::string& byId : {"usb-a b"s, "usb-a\r"s, "usb-a\nCOM1 x"s, "usb-\x01"s}) {
        const ComAssignment fresh = assignComNumbers({adapter("ttyUSB0", "usb-kept"), adapter("ttyUSB1", byId)},
                                                     {{5, "usb-gone"}});
        EXPECT_EQ(numbersOf(fresh), (std::vector<std::optional<int>>{1, 2}));
        EXPECT_EQ(fresh.remembered, (ComNumbers{{1, "usb-kept"}, {5, "usb-gone"}}));
        EXPECT_EQ(parseComNumbers(formatComNumbers(fresh.remembered)), fresh.remembered);
    }
    // Nor one identity twice: two devices under one name would do the same.
    const ComAssignment twice = assignComNumbers({adapter("ttyUSB0", "usb-b"), adapter("ttyUSB1", "usb-b")}, {});
    EXPECT_EQ(numbersOf(twice), (std::vector<std::optional<int>>{1, 2}));
    EXPECT_EQ(twice.remembered, (ComNumbers{{1, "usb-b"}}));
    // Remembered by its kernel name, it keeps that number under that name.
    const ComAssignment kept = assignComNumbers({adapter("ttyUSB1", "usb a")}, {{4, "ttyUSB1"}});
    EXPECT_EQ(kept.numbers[0], 4);
    EXPECT_EQ(kept.remembered, (ComNumbers{{4, "ttyUSB1"}}));
}

TEST(ComNumbering, PortsTheSystemNumberedKeepTheirNumbers) {
    // Windows numbers its ports itself: nothing is remembered for them, and one
    // numbered beyond 16 has no number here rather than a free one.
    const std::vector<SerialDevice> ports = {systemPort(5), systemPort(20), systemPort(2)};
    const ComAssignment fresh = assignComNumbers(ports, {});
    EXPECT_EQ(numbersOf(fresh), (std::vector<std::optional<int>>{5, std::nullopt, 2}));
    EXPECT_TRUE(fresh.remembered.empty());
    EXPECT_FALSE(fresh.changed);

    const ComAssignment taken = assignComNumbers(ports, {{5, "usb-a"}, {7, "usb-b"}});
    EXPECT_EQ(numbersOf(taken), (std::vector<std::optional<int>>{5, std::nullopt, 2}));
    EXPECT_EQ(taken.remembered, (ComNumbers{{7, "usb-b"}}));
}

// A Windows listing with ports numbered above 16: those alone are named as
// out of reach, in the order listed; an adapter left without a number because
// all sixteen are taken is not one of them.
TEST(ComNumbering, PortsTheSystemNumberedAboveSixteenAreOutOfReach) {
    std::vector<SerialDevice> listed = {systemPort(1), systemPort(17), systemPort(4), systemPort(20)};
    const ComAssignment windows = assignComNumbers(listed, {});
    std::vector<NumberedDevice> numbered;
    numbered.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) numbered.push_back({listed[i], windows.numbers[i]});
    EXPECT_EQ(portsBeyondReach(numbered), (std::vector<std::string>{"COM17", "COM20"}));

    std::vector<NumberedDevice> linux;
    linux.reserve(18);
    for (int i = 0; i < 17; ++i) linux.push_back({adapter("ttyUSB" + std::to_string(i)), std::nullopt});
    linux.push_back({systemPort(3), 3});
    EXPECT_TRUE(portsBeyondReach(linux).empty());
}

TEST(ComNumbersText, RoundTrip) {
    const ComNumbers numbers = {{2, "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
                                {16, "pci-0000:00:14.0-usb-0:2:1.0-port0"},
                                {5, "ttyUSB3"}};
    const std::string text = formatComNumbers(numbers);
    EXPECT_EQ(text,
              "COM2 usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\n"
              "COM5 ttyUSB3\n"
              "COM16 pci-0000:00:14.0-usb-0:2:1.0-port0\n");
    EXPECT_EQ(parseComNumbers(text), numbers);
    EXPECT_EQ(parseComNumbers(""), ComNumbers{});
    EXPECT_EQ(parseComNumbers("\nCOM1 a\r\n\n"), (ComNumbers{{1, "a"}}));
}

TEST(ComNumbersText, DamagedTextIsRefusedWhole) {
    const std::string damaged[] = {
        "COM1 a\nnonsense\n",
        "COM0 a\n",
        "COM17 a\n",
        "COM1a\n",
        "COM a\n",
        "COM1 \n",
        "COM1 a b\n",
        "COM1 a\nCOM1 b\n",   // a number twice
        "COM1 a\nCOM2 a\n",   // an identity twice
        "com1 a\n",
        "COM0001 a\n",
        "\177ELF\2\1",   // binary
        // Identities that would not read back as written.
        "COM1 a\r\r\n",
        "COM1 a\0b\n"s,
        "COM1 a\x01\n",
        "COM1 a\x7f\n",
    };
    for (const std::string& text : damaged) EXPECT_EQ(parseComNumbers(text), std::nullopt) << text;
}
