// What the user is told about each COM port: its device, identity and whether
// it can be opened now.
#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <unistd.h>

#include "base/config_directory.h"
#include "i18n/failures.h"
#include "link/link.h"
#include "ports/port_report.h"
#include "ports/port_resolver.h"
#include "test_machine.h"
#include "transport/port_access.h"
#include "transport/serial_port.h"

using namespace linktest;

namespace {

// This receiver has no serial, so its label shows only the product name.
const UsbAdapter Ftdi = ftdiAdapter("ttyUSB0", "1-1", "A50285BI");
const UsbAdapter Acm = {"ttyACM0", "1-2", "cdc_acm", "1546", "01a8", "", "u-blox GNSS receiver",
                        "usb-u-blox_AG_-_www.u-blox.com_u-blox_GNSS_receiver-if00", ""};

// Checks for a substring, so reason texts are matched in part rather than whole.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// judgePortAvailability turns observed facts into a state and reason. The cases run from missing,
// through access refused with three kinds of advice (join the group; log out and in when already
// listed; a udev rule when the node's group is root), to holders named by the scan. When the scan
// is incomplete, EBUSY or EWOULDBLOCK from a trial open gives PortInUse, "likely ModemManager"
// when it is running. ENXIO counts as missing, and any other errno gives SystemError with the
// system's text.
TEST(PortAvailability, VerdictFromTheFacts) {
    PortFacts present;
    present.exists = true;
    present.group = "dialout";

    struct Case {
        const char* name;
        PortFacts facts;
        LinkError state;
        std::vector<std::string> inReason;
        bool modemManager = false;
    };
    // Copies the ready facts and applies one change, so each case differs from a ready port only
    // in what it names.
    auto with = [&](auto change) {
        PortFacts facts = present;
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"ready", present, LinkError::None, {"ready"}},
        {"missing", with([](PortFacts& f) { f.exists = false; }), LinkError::NoSuchPort, {"missing"}},
        {"denied", with([](PortFacts& f) { f.accessError = EACCES; }), LinkError::PermissionDenied,
         {"group dialout", "sudo usermod -aG dialout $USER", "log out and in again"}},
        {"denied, already listed in the group",
         with([](PortFacts& f) { f.accessError = EACCES; f.userListedInGroup = true; }), LinkError::PermissionDenied,
         {"you are in group dialout", "log out and in again"}},
        {"denied, the node still root's", with([](PortFacts& f) { f.accessError = EACCES; f.group = "root"; }),
         LinkError::PermissionDenied, {"root alone", "udev rule"}},
        {"held by a named program", with([](PortFacts& f) { f.holders = {{4242, "minicom"}}; }), LinkError::PortInUse,
         {"in use by minicom (pid 4242)"}},
        {"held by ModemManager", with([](PortFacts& f) { f.holders = {{812, "ModemManager"}}; }), LinkError::PortInUse,
         {"ModemManager (pid 812)", "wait and try again"}, true},
        {"held, holder unseen", with([](PortFacts& f) { f.holderScanComplete = false; f.trialOpenError = EBUSY; }),
         LinkError::PortInUse, {"in use by another program"}},
        {"held, holder unseen, ModemManager running",
         with([](PortFacts& f) { f.holderScanComplete = false; f.trialOpenError = EWOULDBLOCK; f.modemManagerRunning = true; }),
         LinkError::PortInUse, {"likely ModemManager"}, true},
        {"node without hardware", with([](PortFacts& f) { f.trialOpenError = ENXIO; }), LinkError::NoSuchPort, {"missing"}},
        {"other refusal", with([](PortFacts& f) { f.trialOpenError = EIO; }), LinkError::SystemError, {"Input/output error"}},
    };
    // modemManagerHolds must be true both for a named ModemManager holder and for the suspected
    // case where ModemManager runs but no holder was seen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkFailure verdict = judgePortAvailability(c.facts);
        EXPECT_EQ(verdict.error, c.state) << portStateName(verdict.error);
        const std::string reason = portStateText(verdict, 0);
        for (const std::string& part : c.inReason) EXPECT_TRUE(contains(reason, part)) << reason;
        EXPECT_EQ(modemManagerHolds(verdict), c.modemManager);
        // No group command is offered when the node's group is root; joining root is not the
        // advice given.
        if (c.state == LinkError::PermissionDenied) {
            EXPECT_EQ(groupFixCommand(verdict), verdict.group == "root" ? "" : "sudo usermod -aG dialout $USER");
        }
    }

    // cases[2] is the plain "denied" case. The verdict copies the node's group from the facts, and
    // portStateName gives the state's fixed name.
    const LinkFailure denied = judgePortAvailability(cases[2].facts);
    EXPECT_EQ(denied.group, "dialout");
    EXPECT_EQ(groupFixCommand(denied), "sudo usermod -aG dialout $USER");
    EXPECT_EQ(portStateName(denied.error), std::string("permission-denied"));
}

// Entries follow COM order: COM1 on-board, COM2 remembered in com-numbers but absent (no path,
// labelled by identity, missing), COM3 ttyACM0, COM4 ttyUSB0. ACM comes before USB in natural
// order. The placeholder ttyS1 gets no entry.
TEST(PortReport, EveryNumberWithItsDeviceAndState) {
    TestMachine machine;
    machine.addOnboard(0);
    machine.addOnboard(1, false);
    machine.plug(Ftdi);
    machine.plug(Acm);
    // Remembered from an earlier day, not plugged in now.
    TestMachine::write(machine.configDir() + "/com-numbers", "COM2 usb-Prolific_USB-Serial_Controller_D-if00-port0\n");
    // bash holds an unrelated pts. It must not appear among any port's holders, while ModemManager
    // must appear for ttyACM0.
    machine.addHolder(812, "ModemManager", machine.devicePath("ttyACM0"));
    machine.addHolder(900, "bash", "/dev/pts/3");

    ComPortMap map(machine.configDir());
    const PortReport report = portReport(map);
    EXPECT_FALSE(report.manualMap);
    EXPECT_TRUE(report.numbersStatus.ok());
    ASSERT_EQ(report.entries.size(), 4u);

    const PortReportEntry& onboard = report.entries[0];
    EXPECT_EQ(onboard.label, "COM1 = " + machine.devicePath("ttyS0") + " (on-board)");
    EXPECT_EQ(onboard.availability.error, LinkError::None);

    const PortReportEntry& gone = report.entries[1];
    EXPECT_EQ(gone.comNumber, 2);
    EXPECT_EQ(gone.devicePath, "");
    EXPECT_EQ(gone.label, "COM2 = usb-Prolific_USB-Serial_Controller_D-if00-port0");
    EXPECT_EQ(gone.availability.error, LinkError::NoSuchPort);

    const PortReportEntry& acm = report.entries[2];
    EXPECT_EQ(acm.comNumber, 3);
    EXPECT_EQ(acm.label, "COM3 = " + machine.devicePath("ttyACM0") + " (u-blox GNSS receiver)");
    // portListLine joins the label and the state's reason into one line.
    EXPECT_TRUE(contains(portListLine(acm.label, acm.availability, 0), "in use by ModemManager (pid 812)")) << portListLine(acm.label, acm.availability, 0);
    EXPECT_EQ(acm.availability.error, LinkError::PortInUse);
    EXPECT_TRUE(modemManagerHolds(acm.availability));
    EXPECT_EQ(acm.availability.holders, (std::vector<PortHolder>{{812, "ModemManager"}}));

    const PortReportEntry& ftdi = report.entries[3];
    EXPECT_EQ(ftdi.comNumber, 4);
    EXPECT_EQ(ftdi.label, "COM4 = " + machine.devicePath("ttyUSB0") + " (FT232R, A50285BI)");
    EXPECT_EQ(ftdi.identity, Ftdi.byId);
    EXPECT_EQ(ftdi.driver, "ftdi_sio");
    EXPECT_EQ(ftdi.usbVendorId, "0403");
    EXPECT_EQ(ftdi.usbProductId, "6001");
    EXPECT_EQ(ftdi.usbSerial, "A50285BI");
    EXPECT_EQ(ftdi.availability.error, LinkError::None);
    // A ready port's line is its label, a colon and "ready".
    EXPECT_EQ(portListLine(ftdi.label, ftdi.availability, 0), ftdi.label + ": ready");
    EXPECT_EQ(portDetails(ftdi), "FT232R, A50285BI");
}

// With the on-board port at COM1, ttyUSB0 to ttyUSB14 fill COM2 to COM16. ttyUSB15 gets no number
// because numbering stops at 16. It is still listed, last, under "no COM number:", and its own
// state is still checked.
TEST(PortReport, DevicesWithoutANumberAreListedLast) {
    TestMachine machine;
    machine.addOnboard(0);
    for (int i = 0; i < 16; ++i) machine.plug(ftdiAdapter("ttyUSB" + std::to_string(i), "1-" + std::to_string(i + 1),
                                                          "SER" + std::to_string(i)));
    ComPortMap map(machine.configDir());
    const PortReport report = portReport(map);
    ASSERT_EQ(report.entries.size(), 17u);
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(report.entries[n - 1].comNumber, n);
    EXPECT_EQ(report.entries[15].devicePath, machine.devicePath("ttyUSB14"));
    const PortReportEntry& last = report.entries[16];
    EXPECT_EQ(last.comNumber, std::nullopt);
    EXPECT_EQ(last.label, "no COM number: " + machine.devicePath("ttyUSB15") + " (FT232R, SER15)");
    EXPECT_EQ(last.availability.error, LinkError::None);
    EXPECT_EQ(portReportFor(map, 16)->devicePath, machine.devicePath("ttyUSB14"));
}

// In the by-hand map, each link gives one entry, labelled with the link's path. A link through
// by-id reaches a discovered device, so its details appear. A dangling link is listed as missing,
// and a number with no link has no report entry.
TEST(PortReport, ByHandMapAndComNumbersProblems) {
    TestMachine machine;
    machine.plug(Ftdi);
    const fs::path ports = fs::path(machine.configDir()) / "ports";
    fs::create_directories(ports);
    fs::create_symlink(machine.root() + "/dev/serial/by-id/" + Ftdi.byId, ports / "COM5");
    fs::create_symlink("/dev/does-not-exist", ports / "COM6");

    ComPortMap byHand(machine.configDir());
    const PortReport report = portReport(byHand);
    EXPECT_TRUE(report.manualMap);
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.entries[0].label, "COM5 = " + machine.root() + "/dev/serial/by-id/" + Ftdi.byId + " (FT232R, A50285BI)");
    EXPECT_EQ(report.entries[0].availability.error, LinkError::None);
    EXPECT_EQ(report.entries[1].label, "COM6 = /dev/does-not-exist");
    EXPECT_EQ(report.entries[1].availability.error, LinkError::NoSuchPort);
    EXPECT_EQ(portReportFor(byHand, 7), std::nullopt);

    // With the folder gone the map is automatic again. The damaged file is set aside, and with no
    // on-board port the lone adapter takes COM1.
    fs::remove_all(ports);
    TestMachine::write(machine.configDir() + "/com-numbers", "COM99 x\n");
    ComPortMap automatic(machine.configDir());
    const PortReport afresh = portReport(automatic);
    EXPECT_EQ(afresh.numbersStatus.error, ConfigFileError::ComNumbersDamaged);
    ASSERT_EQ(afresh.entries.size(), 1u);
    EXPECT_EQ(afresh.entries[0].comNumber, 1);
}

// The pty's slave side is closed, and the adapter's node points at the pty. Linking this process
// into the machine's /proc lets the report's descriptor scan see our own open port. With no
// on-board port, COM1 is ttyUSB0.
TEST(PortReport, LookingDoesNotDisturbOurOwnOpenPort) {
    TestMachine machine;
    machine.plug(Ftdi);
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    machine.pointNodeAt("ttyUSB0", name);
    // This process, seen through the machine's /proc.
    fs::create_symlink("/proc/" + std::to_string(::getpid()), machine.root() + "/proc/" + std::to_string(::getpid()));

    Link link;
    link.setOpener(PortResolver(configDirectory()).opener());
    ASSERT_FALSE(link.open(1, "9600,n,8,1").failed());
    ComPortMap map(machine.configDir());
    // The report sees the port held and marks the holder as this program, so looking at a port
    // this process has open is reported rather than mistaken for a stranger.
    const auto entry = portReportFor(map, 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->availability.error, LinkError::PortInUse);
    ASSERT_EQ(entry->availability.holders.size(), 1u);
    EXPECT_EQ(entry->availability.holders[0].pid, ::getpid());
    EXPECT_TRUE(entry->availability.holders[0].thisProgram);
    EXPECT_TRUE(contains(portStateText(entry->availability, 0), "in use by this program"))
        << portStateText(entry->availability, 0);

    // Still ours: exclusive, and it still writes.
    EXPECT_EQ(PosixSerialPort::open(name, "9600,n,8,1").failure.error, LinkError::PortInUse);
    // A second link of this program is told who holds it, and on which device.
    Link second;
    second.setOpener(PortResolver(configDirectory()).opener());
    // The refusal carries the holders, the device path and a label for it, so the message can say
    // who holds which device.
    const LinkFailure held = second.open(1, "9600,n,8,1");
    EXPECT_EQ(held.error, LinkError::PortInUse);
    EXPECT_EQ(held.device, machine.devicePath("ttyUSB0"));
    EXPECT_FALSE(held.deviceLabel.empty());
    EXPECT_TRUE(contains(holderNames(held.holders), "this program")) << holderNames(held.holders);
    // Writing still works after the report and the refused opens, so neither took the port from
    // the first link.
    link.writeByte(0x55);
    link.close();
    ::close(master);
}

// Lock files are read from both /run/lock and /var/lock. A lock naming a process whose comm can be
// read gives a holder carrying the lock file's path. A pid with no /proc entry, or text that is no
// pid, gives no holder, so those two ports stay ready.
TEST(PortReport, LockFilesNameHoldersTheFdScanCannotSee) {
    TestMachine machine;
    machine.plug(Ftdi);
    machine.plug(ftdiAdapter("ttyUSB1", "1-5", "B0000001"));
    machine.plug(ftdiAdapter("ttyUSB2", "1-6", "B0000002"));
    // minicom of another user: its comm is readable, its fd folder is not here.
    TestMachine::write(machine.root() + "/proc/4242/comm", "minicom\n");
    TestMachine::write(machine.root() + "/run/lock/LCK..ttyUSB0", "      4242\n");
    TestMachine::write(machine.root() + "/var/lock/LCK..ttyUSB1", "      9999\n");   // stale: no such process
    TestMachine::write(machine.root() + "/run/lock/LCK..ttyUSB2", "garbage\n");

    ComPortMap map(machine.configDir());
    const PortReport report = portReport(map);
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[0].availability.error, LinkError::PortInUse);
    EXPECT_EQ(report.entries[0].availability.holders, (std::vector<PortHolder>{{4242, "minicom"}}));
    EXPECT_EQ(report.entries[0].availability.holders[0].lockFile, machine.root() + "/run/lock/LCK..ttyUSB0");
    EXPECT_EQ(report.entries[1].availability.error, LinkError::None);
    EXPECT_EQ(report.entries[2].availability.error, LinkError::None);
}
