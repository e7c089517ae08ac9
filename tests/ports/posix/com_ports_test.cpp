// Configuration folder and the COM number to device map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pty.h>
#include <unistd.h>

#include "base/config_directory.h"
#include "link/link.h"
#include "ports/com_ports.h"
#include "ports/port_resolver.h"
#include "test_machine.h"
#include "transport/serial_port.h"

namespace fs = std::filesystem;

namespace {

// Points XDG_CONFIG_HOME at a fresh folder and puts the old value back.
class TempConfigHome {
public:
    TempConfigHome() {
        char pattern[] = "/tmp/qxlink-cfg-XXXXXX";
        root_ = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    ~TempConfigHome() {
        if (old_) setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }
private:
    std::string root_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(ComPorts, ConfigDirectoryFollowsXdgThenHome) {
    TempConfigHome home;
    EXPECT_EQ(configDirectory(), home.root() + "/VELDO/QX530RM2Config");

    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", "/home/tester", 1);
    setenv("XDG_CONFIG_HOME", "", 1);   // empty counts as unset
    EXPECT_EQ(configDirectory(), "/home/tester/.config/VELDO/QX530RM2Config");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(configDirectory(), "/home/tester/.config/VELDO/QX530RM2Config");
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST(ComPorts, WithoutPortsFolderTheOnboardPortsKeepTheirNumbers) {
    linktest::TestMachine machine;
    machine.addOnboard(0);
    machine.addOnboard(1, false);   // a placeholder: no UART behind it
    machine.addOnboard(2);
    const std::string dir = configDirectory();
    EXPECT_EQ(dir, machine.configDir());
    EXPECT_EQ(comDevicePath(1, dir), machine.devicePath("ttyS0"));
    EXPECT_EQ(comDevicePath(2, dir), "");
    EXPECT_EQ(comDevicePath(3, dir), machine.devicePath("ttyS2"));
    for (int n : {0, 4, 16, 17, -1}) EXPECT_EQ(comDevicePath(n, dir), "") << n;
}

TEST(ComPorts, PortsFolderIsTheWholeMap) {
    TempConfigHome home;
    const std::string dir = configDirectory();
    const fs::path ports = fs::path(dir) / "ports";
    fs::create_directories(ports);
    fs::create_symlink("/dev/pts/7", ports / "COM1");
    fs::create_symlink("/dev/ttyUSB0", ports / "COM16");
    fs::create_symlink("/dev/ttyUSB1", ports / "COM17");
    fs::create_symlink("/dev/does-not-exist", ports / "COM5");   // dangling: still the map's word

    EXPECT_EQ(comDevicePath(1, dir), "/dev/pts/7");
    EXPECT_EQ(comDevicePath(16, dir), "/dev/ttyUSB0");
    EXPECT_EQ(comDevicePath(5, dir), "/dev/does-not-exist");
    EXPECT_EQ(comDevicePath(2, dir), "");        // no link: no port, not /dev/ttyS1
    // Above the sixteen the window scans, a link by hand still reaches its
    // device (a site file's places may name such numbers), up to the highest
    // COM number a place may have.
    EXPECT_EQ(comDevicePath(17, dir), "/dev/ttyUSB1");
    fs::create_symlink("/dev/ttyUSB2", ports / "COM10000");
    EXPECT_EQ(comDevicePath(10000, dir), "");
    EXPECT_EQ(comDevicePath(0, dir), "");
}

TEST(ComPorts, OpeningFindsTheDeviceThroughTheMap) {
    TempConfigHome home;
    const fs::path ports = fs::path(configDirectory()) / "ports";
    fs::create_directories(ports);
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fs::create_symlink(name, ports / "COM3");

    Link link;
    link.setOpener(PortResolver(configDirectory()).opener());
    EXPECT_FALSE(link.open(3, "9600,n,8,1").failed());
    EXPECT_TRUE(link.isOpen());
    const LinkFailure missing = link.open(4, "9600,n,8,1");   // not in the map
    EXPECT_EQ(missing.error, LinkError::NoSuchPort);
    EXPECT_EQ(missing.comNo, 4);
    EXPECT_FALSE(link.isOpen());
    ::close(slave);
    ::close(master);
}
