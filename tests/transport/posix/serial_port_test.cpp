// The link's port handling with scripted devices, and the real POSIX port
// on pseudo-terminals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "i18n/failures.h"
#include "link/frame.h"
#include "link/link.h"
#include "scripted_device.h"
#include "transport/serial_port.h"

using namespace linktest;

// The link takes an int and sends only its low byte: 0x1FF and -1 both reach the device as 0xFF.
// Each call is its own one-byte write, and each is followed by a 3 ms sleep on the scripted clock.
TEST(LinkPort, WriteByteSendsTheLowEightBits) {
    ScriptedLink rig;
    ASSERT_TRUE(rig.open(4));
    rig.link.writeByte(0x1FF);
    rig.link.writeByte(0x41);
    rig.link.writeByte(-1);
    EXPECT_EQ(rig.script->written, (std::vector<uint8_t>{0xFF, 0x41, 0xFF}));
    EXPECT_EQ(rig.script->writeSizes, (std::vector<std::size_t>{1, 1, 1}));
    EXPECT_EQ(rig.clock.sleeps, (std::vector<int>{3, 3, 3}));
}

// A block goes out in a single write of all three bytes, followed by one 10 ms sleep rather than a
// sleep per byte.
TEST(LinkPort, WriteBlockIsOneWriteThenTenMs) {
    ScriptedLink rig;
    ASSERT_TRUE(rig.open(4));
    const uint8_t block[] = {0x00, 0x80, 0x0D};
    rig.link.writeBlock(block, 3);
    EXPECT_EQ(rig.script->written, (std::vector<uint8_t>{0x00, 0x80, 0x0D}));
    EXPECT_EQ(rig.script->writeSizes, (std::vector<std::size_t>{3}));
    EXPECT_EQ(rig.clock.sleeps, (std::vector<int>{10}));
}

// The same rig is reused, so the clock is reset to each start value. The clock counter is 32 bits
// wide: from 0xFFFFFFFB, ten ticks later reads 0x00000005. Unsigned subtraction (now - start)
// still gives 10. A wait that compared the raw values would end at once or run a whole period.
TEST(LinkPort, BusyWaitAcrossTheCounterWrap) {
    ScriptedLink rig;
    for (uint32_t start : {0xFFFFFFFBu, 0xFFFFFFFFu, 0u, 12345u}) {
        SCOPED_TRACE(start);
        // Setting the scripted clock's current count directly puts the wait right before, at, or
        // after the wrap.
        rig.clock.now = start;
        const int waited = rig.link.busyWait(10);
        EXPECT_EQ(waited, 10);
        EXPECT_LE(rig.clock.now - start, 12u);   // neither at once nor a whole period
    }
}

// The opener records how many scripted devices are alive when it is called. This shows whether the
// link closes its current device before it opens the next one, on a successful open and on a
// refused one.
TEST(LinkPort, SecondOpenClosesTheFirstAndFailedOpenKeepsItsReason) {
    ScriptedLink rig;
    int liveAtOpen = -1;
    bool refuse = false;
    // The shared script is captured as s, so every device this opener makes reports into the same
    // script that the rig inspects.
    rig.link.setOpener([&, s = rig.script](int, const std::string&, const OpenWait&) {
        liveAtOpen = s->live;
        OpenResult result;
        if (refuse) result.failure.error = LinkError::PermissionDenied;
        else result.device = std::make_unique<ScriptedDevice>(s);
        return result;
    });
    ASSERT_TRUE(rig.open(1));
    ASSERT_TRUE(rig.open(2));
    // Zero at the second open proves the device from COM 1 was destroyed before the opener ran for
    // COM 2.
    EXPECT_EQ(liveAtOpen, 0);     // the first device was gone before the second was opened
    EXPECT_EQ(rig.script->live, 1);

    // From here the opener returns a failure with no device, so the open of COM 3 must fail.
    refuse = true;
    const LinkFailure failure = rig.link.open(3, "9600,n,8,1");
    EXPECT_EQ(failure.error, LinkError::PermissionDenied);
    // The returned failure carries the COM number that was asked for, and lastFailure() keeps the
    // same reason after open returns.
    EXPECT_EQ(failure.comNo, 3);
    EXPECT_EQ(rig.link.lastFailure().error, LinkError::PermissionDenied);
    EXPECT_FALSE(rig.link.isOpen());
    // Zero live devices means the COM 2 device was closed even though its replacement never
    // opened.
    EXPECT_EQ(rig.script->live, 0);
    rig.link.close();              // harmless on a closed port
}

// The COM number and the settings text reach the opener unchanged, and comNo() reports the number
// that was opened.
TEST(LinkPort, OpenPassesNumberAndSettings) {
    ScriptedLink rig;
    int seenPort = 0;
    std::string seenSettings;
    rig.link.setOpener([&, s = rig.script](int port, const std::string& settings, const OpenWait&) {
        seenPort = port;
        seenSettings = settings;
        OpenResult result;
        result.device = std::make_unique<ScriptedDevice>(s);
        return result;
    });
    ASSERT_FALSE(rig.link.open(16, "115200,e,8,1").failed());
    EXPECT_EQ(seenPort, 16);
    EXPECT_EQ(seenSettings, "115200,e,8,1");
    EXPECT_EQ(rig.link.comNo(), 16);
    EXPECT_TRUE(rig.link.isOpen());
    rig.link.close();
    EXPECT_FALSE(rig.link.isOpen());
}

namespace {

// A pseudo-terminal pair; the test keeps a slave descriptor open so that the
// master stays readable, as a simulator would.
class Pty {
public:
    // openpty writes the slave's path into name. If it fails, path_ stays empty, and ok() reports
    // that.
    Pty() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    }
    // Both close helpers set the descriptor to -1 after closing, so the destructor does nothing
    // for an end a test already closed.
    ~Pty() {
        closeMaster();
        closeSlave();
    }
    // The descriptors are owned here; copying is deleted so that no copy can close them a second
    // time.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void closeSlave() {
        if (slave_ >= 0) ::close(slave_);
        slave_ = -1;
    }
    // The speed is read through the master descriptor, so it reflects what the port under test set
    // through the slave path.
    speed_t speed() const {
        termios tio{};
        tcgetattr(master_, &tio);
        return cfgetospeed(&tio);
    }
    // The slave is put into raw mode with both speeds set. This gives a known starting line
    // setting that the port's close is expected to restore.
    void setRawSpeed(speed_t speed) {
        termios tio{};
        tcgetattr(slave_, &tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        tcsetattr(slave_, TCSANOW, &tio);
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// A link whose every COM number is the pseudo-terminal.
struct PtyLink {
    // The COM number and the wait argument are ignored: every open goes to the pseudo-terminal
    // path with the settings the link passes on.
    explicit PtyLink(const std::string& path) {
        link.setOpener([path](int, const std::string& settings, const OpenWait&) { return PosixSerialPort::open(path, settings); });
    }
    Link link;
};

// A successful open needs both a device and no failure flag; either alone does not count.
bool opened(const OpenResult& result) { return result.device != nullptr && !result.failure.failed(); }

// What the controller end of the pseudo-terminal receives, up to a request's CR.
std::vector<uint8_t> readRequest(int master) {
    std::vector<uint8_t> request;
    uint8_t byte = 0;
    pollfd pfd{master, POLLIN, 0};
    while (poll(&pfd, 1, 5000) > 0 && ::read(master, &byte, 1) == 1) {
        request.push_back(byte);
        if (byte == CR) break;
    }
    return request;
}

}  // namespace

TEST(PosixPort, OpenSetsSpeedAndCloseRestoresIt) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // Start at 9600 so the change to 115200 at open and the restore at close are both visible.
    pty.setRawSpeed(B9600);
    {
        // The port lives only inside this block; its destruction at the closing brace is what
        // restores 9600.
        auto port = PosixSerialPort::open(pty.path(), "115200,n,8,1");
        ASSERT_TRUE(opened(port));
        EXPECT_EQ(pty.speed(), B115200);
    }
    EXPECT_EQ(pty.speed(), B9600);

    // A text the layer cannot parse leaves the line as it was, and opens.
    auto port = PosixSerialPort::open(pty.path(), "fast please");
    ASSERT_TRUE(opened(port));
    EXPECT_EQ(pty.speed(), B9600);
}

// Without parity, 8 data bits cost 10 bits on the line (start, 8 data, stop), and even parity adds
// one more, giving 11. For 40 bytes at 4800 baud: 40*10*1000/4800 = 83 ms and 40*11*1000/4800 = 91
// ms in integer division.
TEST(PosixPort, KnowsWhenWrittenBytesHaveLeftTheLine) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    struct Case {
        const char* setting;
        int bitsPerByte;
    };
    for (const Case& c : {Case{"4800,n,8,1", 10}, Case{"4800,e,8,1", 11}}) {
        SCOPED_TRACE(c.setting);
        // port is declared in the loop body, so each case's port closes before the next opens. A
        // second open while one is held fails with PortInUse.
        auto port = PosixSerialPort::open(pty.path(), c.setting);
        ASSERT_TRUE(opened(port));
        // Nothing has been written yet, so nothing is reported as on its way.
        EXPECT_EQ(port.device->transmitRemainingMs(), 0);
        const std::vector<uint8_t> request(40, 0x41);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(port.device->write(request.data(), 20));
        ASSERT_TRUE(port.device->write(request.data() + 20, 20));   // queued behind the first
        const int remaining = port.device->transmitRemainingMs();
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const int expected = 40 * c.bitsPerByte * 1000 / 4800;      // 83 or 91 ms
        // The upper bound allows 1 ms of rounding. The lower bound subtracts the time already
        // spent between the first write and the query, since that much may already have gone out.
        EXPECT_LE(remaining, expected + 1);
        EXPECT_GE(remaining, expected - static_cast<int>(spent.count()) - 1);
        // Reading the master takes the 40 bytes out of the pseudo-terminal so they do not stay
        // behind for the next case.
        std::vector<uint8_t> drained(64);
        (void)::read(pty.master(), drained.data(), drained.size());
    }
    // A text that is no line setting says nothing is on its way.
    auto unknown = PosixSerialPort::open(pty.path(), "fast please");
    const uint8_t byte = 0x41;
    ASSERT_TRUE(unknown.device->write(&byte, 1));
    EXPECT_EQ(unknown.device->transmitRemainingMs(), 0);
}

TEST(PosixPort, OpenFailuresSayWhy) {
    // An empty regular file is created in the test temp directory to show that a path that exists
    // but is no serial device gets its own error.
    const std::string plainFile = ::testing::TempDir() + "qxlink-plain-file";
    { FILE* f = std::fopen(plainFile.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    struct Case {
        std::string path;
        LinkError error;
    };
    const Case cases[] = {
        {"/dev/qxlink-no-such-device", LinkError::NoSuchPort},
        {plainFile, LinkError::NotSerialDevice},
        {"/proc/self", LinkError::SystemError},   // a folder: EISDIR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const OpenResult result = PosixSerialPort::open(c.path, "9600,n,8,1");
        EXPECT_EQ(result.device, nullptr);
        EXPECT_EQ(result.failure.error, c.error) << linkErrorName(result.failure.error);
        // The failure names the path that was tried, for each kind of error.
        EXPECT_EQ(result.failure.device, c.path);
    }
    std::remove(plainFile.c_str());
}

TEST(PosixPort, SecondOpenInThisProcessFails) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    auto first = PosixSerialPort::open(pty.path(), "9600,n,8,1");
    ASSERT_TRUE(opened(first));
    EXPECT_EQ(PosixSerialPort::open(pty.path(), "9600,n,8,1").failure.error, LinkError::PortInUse);
    // Resetting the device closes the port, and the same path can be opened again.
    first.device.reset();
    EXPECT_TRUE(opened(PosixSerialPort::open(pty.path(), "9600,n,8,1")));   // free again after close
}

// The child opens the port and reports 'y' or 'n' through one pipe, then blocks on the other pipe,
// so the port stays held while the parent tries its own open.
TEST(PosixPort, PortHeldByAnotherProcessFails) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // After fork the child runs a copy of this process, so the port is held by a different process
    // than the one checking.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char result = 'n';
        {
            auto port = PosixSerialPort::open(pty.path(), "9600,n,8,1");
            if (opened(port)) result = 'y';
            (void)!::write(toParent[1], &result, 1);
            char go = 0;
            (void)!::read(toChild[0], &go, 1);   // hold the port until told
        }
        // The port's scope ends before _exit, so it is closed first. _exit skips the test
        // framework's exit handlers in the child. Status 0 means the child did hold the port.
        _exit(result == 'y' ? 0 : 1);
    }
    char held = 0;
    ASSERT_EQ(::read(toParent[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    // The port is held by the child process, not this one, yet the open still reports PortInUse.
    EXPECT_EQ(PosixSerialPort::open(pty.path(), "9600,n,8,1").failure.error, LinkError::PortInUse);

    const char go = 'g';
    ASSERT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child has exited and released the port, so this process can now open it.
    EXPECT_TRUE(opened(PosixSerialPort::open(pty.path(), "9600,n,8,1")));   // released when it let go
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

TEST(PosixPort, ExchangeOverAPseudoTerminal) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PtyLink pty_link(pty.path());
    Link& link = pty_link.link;
    ASSERT_FALSE(link.open(1, "19200,n,8,1").failed());

    // Reads the request up to its CR and answers it.
    std::vector<uint8_t> request;
    // The thread plays the device on the master end. send blocks until the reply arrives, and
    // join() makes the captured request safe to read afterwards.
    std::thread controller([&] {
        request = readRequest(pty.master());
        const auto reply = buildReplyFrame("1234");
        (void)!::write(pty.master(), reply.data(), reply.size());
    });
    const Exchange answered = link.send("01AB");
    controller.join();
    EXPECT_EQ(request, buildRequestFrame("01AB"));
    EXPECT_TRUE(answered.ok());
    // The reply frame is 1 + 4 + 1 + 4 + 1 = 11 bytes, and the receive position ends just past its
    // CR.
    EXPECT_EQ(link.rxPos(), 11);
    EXPECT_EQ(link.lastReply(), "\x03" "1234\x04" "4394\r");
}

// A reply that comes after its time was up is not the answer to the next
// request: the link drops it before sending, and says so in the trace.
TEST(PosixPort, LateReplyIsNotTakenForTheNextOne) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PtyLink pty_link(pty.path());
    Link& link = pty_link.link;
    std::vector<std::string> notes;
    link.setTraceHook([&](const TraceEvent& event) {
        if (event.kind == TraceEvent::Kind::Note) notes.push_back(event.text);
    });
    ASSERT_FALSE(link.open(1, "19200,n,8,1").failed());

    // Nobody answers this request, so it ends in NoReply, and the request then sits unread on the
    // master.
    EXPECT_EQ(link.send("01AB").error, LinkError::NoReply);
    EXPECT_EQ(readRequest(pty.master()), buildRequestFrame("01AB"));
    const auto late = buildReplyFrame("9999");
    ASSERT_EQ(::write(pty.master(), late.data(), late.size()), static_cast<ssize_t>(late.size()));
    // Polling the slave confirms the late bytes are waiting at the port before the next send
    // begins, so that send must find and discard them.
    pollfd arrived{pty.slave(), POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);   // the late reply waits at the port

    std::thread controller([&] {
        readRequest(pty.master());
        const auto reply = buildReplyFrame("1234");
        (void)!::write(pty.master(), reply.data(), reply.size());
    });
    const Exchange answered = link.send("01AB");
    controller.join();
    EXPECT_TRUE(answered.ok());
    EXPECT_EQ(link.lastReply(), "\x03" "1234\x04" "4394\r");
    // Exactly one note is expected. rfind(..., 0) == 0 checks that the note starts with the
    // dropped byte count followed by the fixed wording.
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].rfind(std::to_string(late.size()) + " byte(s) received before this request dropped", 0), 0U)
        << notes[0];
}

TEST(PosixPort, VanishedDeviceEndsByTimeOutWithoutSpinning) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PtyLink pty_link(pty.path());
    Link& link = pty_link.link;
    ASSERT_FALSE(link.open(1, "19200,n,8,1").failed());
    // Both ends are closed after a successful open, so the port is open on a line that no longer
    // exists.
    pty.closeMaster();
    pty.closeSlave();

    int emptyReads = 0;
    // The hook runs once per empty read and counts them, which bounds how often the wait loop goes
    // round.
    link.setProcessMessages([&] { ++emptyReads; });
    EXPECT_EQ(link.send("01AB").error, LinkError::PortGone);
    EXPECT_TRUE(link.lastReply().empty());
    // Every empty read takes its millisecond even on a dead line, so the
    // 200 ms wait holds about 200 of them; a spinning loop makes thousands.
    EXPECT_GT(emptyReads, 0);
    EXPECT_LT(emptyReads, 400);
    link.close();
}

TEST(PosixPort, WithoutAWindowSilenceAndAVanishedDeviceEndAsWithOne) {
    // The link waits in poll() for the whole reply time; the outcomes are the
    // ones of the 1 ms steps.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PtyLink pty_link(pty.path());
    Link& link = pty_link.link;
    ASSERT_FALSE(link.open(1, "19200,n,8,1").failed());
    // Nobody answers this first request, so it must end in NoReply rather than PortGone.
    EXPECT_EQ(link.send("01AB").error, LinkError::NoReply);

    std::thread controller([&] {   // answers after a silence of 50 ms
        uint8_t byte = 0;
        pollfd pfd{pty.master(), POLLIN, 0};
        while (poll(&pfd, 1, 5000) > 0 && ::read(pty.master(), &byte, 1) == 1)
            if (byte == CR) break;
        // poll with no descriptors is a plain 50 ms sleep between reading the CR and sending the
        // reply.
        poll(nullptr, 0, 50);
        const auto reply = buildReplyFrame("1234");
        (void)!::write(pty.master(), reply.data(), reply.size());
    });
    const Exchange answered = link.send("01AB");
    controller.join();
    EXPECT_TRUE(answered.ok()) << static_cast<int>(answered.error);

    pty.closeMaster();
    pty.closeSlave();
    EXPECT_EQ(link.send("01AB").error, LinkError::PortGone);
    link.close();
}

TEST(PosixPort, LowLatencyIsAskedForAtOpenAndUndoneAtClose) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // A device that knows the request: its flags as the fake driver holds them.
    int flags = 0x40;   // some other flag, kept throughout
    std::vector<unsigned long> requests;
    // This lambda stands in for ioctl. It records each request, hands out the held flags on
    // TIOCGSERIAL, and stores whatever comes back on TIOCSSERIAL.
    auto driver = [&](int, unsigned long request, void* argument) {
        requests.push_back(request);
        auto* serial = static_cast<serial_struct*>(argument);
        if (request == TIOCGSERIAL) serial->flags = flags;
        else if (request == TIOCSSERIAL) flags = serial->flags;
        return 0;
    };
    {
        OpenResult port = PosixSerialPort::open(pty.path(), "9600,n,8,1", driver);
        ASSERT_TRUE(opened(port));
        // At open, the flags are read and written back with only ASYNC_LOW_LATENCY added.
        EXPECT_EQ(flags, 0x40 | ASYNC_LOW_LATENCY);
    }
    // Closing clears only the low-latency bit, so the other flag 0x40 survives.
    EXPECT_EQ(flags, 0x40);
    EXPECT_EQ(requests, (std::vector<unsigned long>{TIOCGSERIAL, TIOCSSERIAL, TIOCGSERIAL, TIOCSSERIAL}));

    // Already low latency: left as it is, nothing to undo.
    flags = ASYNC_LOW_LATENCY;
    requests.clear();
    { ASSERT_TRUE(opened(PosixSerialPort::open(pty.path(), "9600,n,8,1", driver))); }
    EXPECT_EQ(flags, ASYNC_LOW_LATENCY);
    // When the bit is already set, open only reads the flags: there is no write at open and
    // nothing to undo at close.
    EXPECT_EQ(requests, (std::vector<unsigned long>{TIOCGSERIAL}));

    // The real pseudo-terminal refuses the request (ENOTTY): the open goes on quietly.
    OpenResult real = PosixSerialPort::open(pty.path(), "9600,n,8,1");
    ASSERT_TRUE(opened(real));
    EXPECT_FALSE(static_cast<PosixSerialPort*>(real.device.get())->lowLatencyRequested());
}
