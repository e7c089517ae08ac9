// Serial devices found under QX530_SYSTEM_ROOT and the automatic COM map kept
// in com-numbers.
#include <gtest/gtest.h>

#include <fstream>
#include <pty.h>
#include <sstream>
#include <unistd.h>

#include "base/config_directory.h"
#include "link/link.h"
#include "ports/com_map.h"
#include "ports/com_ports.h"
#include "ports/port_discovery.h"
#include "ports/port_resolver.h"
#include "test_machine.h"
#include "transport/serial_port.h"

using namespace linktest;

namespace {

// ftdiAdapter builds an FTDI adapter from its kernel name, USB port and serial. The discovery test
// below expects it to show driver ftdi_sio, vendor 0403, product 6001 and name FT232R, with both a
// by-id and a by-path name.
const UsbAdapter Ftdi = ftdiAdapter("ttyUSB0", "1-1", "A50285BI");
const UsbAdapter FtdiOther = ftdiAdapter("ttyUSB1", "1-3", "FT9XK2QW");
// Fields run: kernel name, USB port, driver, vendor, product, serial, product name, by-id name,
// by-path name. This adapter has no serial and no by-id name, so discovery falls back to its
// by-path name as its identity.
const UsbAdapter Prolific = {"ttyUSB2", "1-4", "pl2303", "067b", "2303", "", "USB-Serial Controller",
                             "", "pci-0000:00:14.0-usb-0:4:1.0-port0"};
// This adapter has a by-id name but no by-path name, so its byPathName stays empty.
const UsbAdapter Acm = {"ttyACM0", "1-2", "cdc_acm", "2341", "0043", "95635333231351F0E1C1", "Arduino Uno",
                        "usb-Arduino__www.arduino.cc__0043_95635333231351F0E1C1-if00", ""};

// An office PC: one real on-board port, three placeholders, consoles, and the
// adapters given.
void layOutPc(TestMachine& machine) {
    // Only ttyS0 is a real on-board UART. ttyS1 to ttyS3 are placeholders, and tty0 and ptmx are
    // virtual. Discovery must drop all of those, leaving ttyS0 as the one on-board device.
    machine.addOnboard(0);
    for (int k = 1; k <= 3; ++k) machine.addOnboard(k, false);
    machine.addVirtual("tty0");
    machine.addVirtual("ptmx");
}

// Reads the whole file as bytes; if the file cannot be opened, nothing is read and the result is
// empty.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps discovery's order, so comparing the names also checks the order.
std::vector<std::string> kernelNames(const std::vector<SerialDevice>& devices) {
    std::vector<std::string> names;
    names.reserve(devices.size());
    for (const auto& device : devices) names.push_back(device.kernelName);
    return names;
}

}  // namespace

// An empty QX530_SYSTEM_ROOT falls back to "/". underRoot joins without doubling the slash: "/"
// with "dev/ttyUSB0" gives "/dev/ttyUSB0". A root given with a trailing slash is returned as it
// stands.
TEST(PortDiscovery, SystemRootFollowsTheEnvironment) {
    {
        ScopedEnv unset("QX530_SYSTEM_ROOT", "");
        EXPECT_EQ(systemRoot(), "/");
        EXPECT_EQ(underRoot(systemRoot(), "dev/ttyUSB0"), "/dev/ttyUSB0");
    }
    ScopedEnv set("QX530_SYSTEM_ROOT", "/tmp/machine/");
    EXPECT_EQ(systemRoot(), "/tmp/machine/");
    EXPECT_EQ(underRoot(systemRoot(), "sys/class/tty"), "/tmp/machine/sys/class/tty");
}

// Digit runs compare by value, not by character: ttyUSB2 comes before ttyUSB10, ttyS9 before
// ttyS10, and "01" counts as 1, so ttyUSB01 comes before ttyUSB2. A name that is a prefix of
// another comes first, and letters decide the order otherwise (ACM before S before USB).
TEST(PortDiscovery, NaturalOrderOfKernelNames) {
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"ttyUSB2", "ttyUSB10"}, {"ttyACM0", "ttyS0"}, {"ttyS0", "ttyS1"}, {"ttyS9", "ttyS10"},
        {"ttyUSB", "ttyUSB0"},   {"ttyUSB01", "ttyUSB2"}, {"ttyS1", "ttyUSB0"}};
    for (const auto& [a, b] : ordered) {
        EXPECT_TRUE(naturalLess(a, b)) << a << " < " << b;
        EXPECT_FALSE(naturalLess(b, a)) << b << " !< " << a;
    }
    // The order is strict: a name is never less than itself.
    EXPECT_FALSE(naturalLess("ttyUSB3", "ttyUSB3"));
}

// Identity is the by-id name when there is one, else the by-path name (Prolific), else the kernel
// name (ttyS0). Only the on-board port carries an onboardIndex, 0 for ttyS0. USB facts stay empty
// for it.
TEST(PortDiscovery, FindsRealDevicesWithWhatTheSystemKnows) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(Ftdi);
    machine.plug(Prolific);
    machine.plug(Acm);

    const auto devices = discoverSerialDevices(machine.root());
    ASSERT_EQ(kernelNames(devices), (std::vector<std::string>{"ttyACM0", "ttyS0", "ttyUSB0", "ttyUSB2"}));

    struct Expected {
        std::string identity, byPath, driver, vendor, product, serial, productName;
        std::optional<int> onboard;
    };
    const Expected expected[] = {
        {Acm.byId, "", "cdc_acm", "2341", "0043", "95635333231351F0E1C1", "Arduino Uno", std::nullopt},
        {"ttyS0", "", "serial", "", "", "", "", 0},
        {Ftdi.byId, Ftdi.byPath, "ftdi_sio", "0403", "6001", "A50285BI", "FT232R", std::nullopt},
        {Prolific.byPath, Prolific.byPath, "pl2303", "067b", "2303", "", "USB-Serial Controller", std::nullopt},
    };
    // The ASSERT on the names above guarantees four devices in this order, so indexing expected[i]
    // stays in range.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].kernelName);
        EXPECT_EQ(devices[i].devicePath, machine.devicePath(devices[i].kernelName));
        EXPECT_EQ(devices[i].identity(), expected[i].identity);
        EXPECT_EQ(devices[i].byPathName, expected[i].byPath);
        EXPECT_EQ(devices[i].driver, expected[i].driver);
        EXPECT_EQ(devices[i].usbVendorId, expected[i].vendor);
        EXPECT_EQ(devices[i].usbProductId, expected[i].product);
        EXPECT_EQ(devices[i].usbSerial, expected[i].serial);
        EXPECT_EQ(devices[i].usbProduct, expected[i].productName);
        EXPECT_EQ(devices[i].onboardIndex, expected[i].onboard);
    }

    // The numbering needs the names only.
    const auto names = discoverSerialDevices(machine.root(), DiscoveryDetail::Names);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[2].identity(), Ftdi.byId);
    EXPECT_EQ(names[2].driver, "");
    EXPECT_EQ(names[2].usbSerial, "");
}

// An empty root and a root that does not exist both give an empty list rather than an error.
TEST(PortDiscovery, NothingUnderAnEmptyOrMissingRoot) {
    TestMachine machine;
    EXPECT_TRUE(discoverSerialDevices(machine.root()).empty());
    EXPECT_TRUE(discoverSerialDevices(machine.root() + "/nowhere").empty());
}

// The on-board port keeps COM1 from its index. The other devices take numbers from COM2 in natural
// order of their kernel names: ttyACM0, ttyUSB0, ttyUSB1. Only those numbered devices are written
// to com-numbers, one "COMn identity" line each. Numbers past the last device, and 0 and 17,
// resolve to no path.
TEST(AutomaticComMap, NumbersTheDevicesAndRemembersThem) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(Ftdi);
    machine.plug(FtdiOther);
    machine.plug(Acm);
    const std::string dir = machine.configDir();

    // COM1 is the on-board port; the placeholders ttyS1..3 take nothing; the
    // others in natural order of their kernel names.
    EXPECT_EQ(comDevicePath(1, dir), machine.devicePath("ttyS0"));
    EXPECT_EQ(comDevicePath(2, dir), machine.devicePath("ttyACM0"));
    EXPECT_EQ(comDevicePath(3, dir), machine.devicePath("ttyUSB0"));
    EXPECT_EQ(comDevicePath(4, dir), machine.devicePath("ttyUSB1"));
    for (int n : {5, 16, 0, 17}) EXPECT_EQ(comDevicePath(n, dir), "") << n;
    EXPECT_EQ(readFile(dir + "/com-numbers"), "COM2 " + Acm.byId + "\nCOM3 " + Ftdi.byId + "\nCOM4 " + FtdiOther.byId + "\n");

    // Replugged elsewhere, it comes back as ttyUSB5: same identity, same number.
    machine.unplug(Ftdi);
    EXPECT_EQ(comDevicePath(3, dir), "");
    UsbAdapter replugged = Ftdi;
    replugged.kernelName = "ttyUSB5";
    replugged.usbPort = "1-6";
    machine.plug(replugged);
    EXPECT_EQ(comDevicePath(3, dir), machine.devicePath("ttyUSB5"));

    // A new adapter while COM3 was away does not take the number.
    machine.unplug(replugged);
    UsbAdapter newcomer = ftdiAdapter("ttyUSB0", "1-7", "NEW00001");
    machine.plug(newcomer);
    EXPECT_EQ(comDevicePath(5, dir), machine.devicePath("ttyUSB0"));
    EXPECT_EQ(comDevicePath(3, dir), "");
}

// The map is built before the adapter is plugged in, yet finds it on the later lookup, so
// devicePath looks at the devices again rather than using a list fixed at construction.
TEST(AutomaticComMap, AnAdapterPluggedInLaterIsFoundByTheNextLook) {
    TestMachine machine;
    layOutPc(machine);
    ComPortMap map(machine.configDir());
    EXPECT_EQ(map.devicePath(2), "");
    machine.plug(Ftdi);
    EXPECT_EQ(map.devicePath(2), machine.devicePath("ttyUSB0"));
}

// With a ports folder, only its links give numbers: even the on-board ttyS0 gets no COM1, and
// com-numbers is never written. The view still lists every discovered device, with no number for
// those the folder does not link to.
TEST(AutomaticComMap, PortsFolderOverridesIt) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(Ftdi);
    const fs::path ports = fs::path(machine.configDir()) / "ports";
    fs::create_directories(ports);
    fs::create_symlink(machine.devicePath("ttyUSB0"), ports / "COM7");

    ComPortMap map(machine.configDir());
    EXPECT_EQ(map.devicePath(7), machine.devicePath("ttyUSB0"));
    EXPECT_EQ(map.devicePath(1), "");   // the folder is the whole map
    EXPECT_EQ(map.devicePath(2), "");
    EXPECT_FALSE(fs::exists(fs::path(machine.configDir()) / "com-numbers"));

    const ComMapView view = map.view();
    EXPECT_TRUE(view.manual);
    ASSERT_EQ(view.devices.size(), 2u);
    EXPECT_EQ(view.devices[0].device.kernelName, "ttyS0");
    EXPECT_EQ(view.devices[0].comNumber, std::nullopt);
    EXPECT_EQ(view.devices[1].comNumber, 7);
}

// The damaged file is copied byte for byte to com-numbers.bad. Numbering then restarts, so the
// adapter gets COM2 rather than its old COM9, and the new file is written. A later view reports
// the status as ok.
TEST(AutomaticComMap, DamagedNumbersAreKeptAsideAndNumberingStartsAfresh) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(FtdiOther);
    const std::string dir = machine.configDir();
    const std::string damaged = "COM9 " + FtdiOther.byId + "\nthis is not a COM number\n";
    TestMachine::write(dir + "/com-numbers", damaged);

    ComPortMap map(dir);
    const ComMapView view = map.view();
    EXPECT_EQ(view.numbersStatus.error, ConfigFileError::ComNumbersDamaged);
    EXPECT_EQ(view.numbersStatus.keptAs, dir + "/com-numbers.bad");
    EXPECT_EQ(readFile(dir + "/com-numbers.bad"), damaged);
    EXPECT_EQ(readFile(dir + "/com-numbers"), "COM2 " + FtdiOther.byId + "\n");
    EXPECT_EQ(map.devicePath(2), machine.devicePath("ttyUSB1"));
    EXPECT_TRUE(map.view().numbersStatus.ok());
}

// A plain file in the way means the folder cannot be created. The numbers still hold for this
// map's life, and the status carries the folder path and the system's error text.
TEST(AutomaticComMap, AFolderThatCannotBeWrittenStillGivesNumbersForTheRun) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(FtdiOther);
    // A plain file where the configuration folder's parent should be.
    TestMachine::write(machine.root() + "/home/VELDO", "not a folder");
    const std::string dir = machine.configDir();

    ComPortMap map(dir);
    EXPECT_EQ(map.devicePath(2), machine.devicePath("ttyUSB1"));
    const ComMapView view = map.view();
    EXPECT_EQ(view.numbersStatus.error, ConfigFileError::ComNumbersNotSaved);
    EXPECT_EQ(view.numbersStatus.path, dir);
    EXPECT_FALSE(view.numbersStatus.systemText.empty());

    // A device with a smaller kernel name arriving later does not push the
    // first one off its number while this map lives.
    machine.plug(Ftdi);
    EXPECT_EQ(map.devicePath(2), machine.devicePath("ttyUSB1"));
    EXPECT_EQ(map.devicePath(3), machine.devicePath("ttyUSB0"));
}

// The FTDI node is pointed at a pty so that the open has a real terminal behind it.
// configDirectory() is the machine's folder, and COM2 is the adapter's number here because COM1 is
// the on-board port.
TEST(AutomaticComMap, OpeningFindsTheDeviceThroughIt) {
    TestMachine machine;
    layOutPc(machine);
    machine.plug(Ftdi);
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    machine.pointNodeAt("ttyUSB0", name);

    Link link;
    link.setOpener(PortResolver(configDirectory()).opener());
    EXPECT_FALSE(link.open(2, "9600,n,8,1").failed());
    EXPECT_TRUE(link.isOpen());
    // The link is closed first, so the second open is judged on COM3 alone.
    link.close();
    EXPECT_EQ(link.open(3, "9600,n,8,1").error, LinkError::NoSuchPort);   // no device has COM3
    ::close(slave);
    ::close(master);
}
