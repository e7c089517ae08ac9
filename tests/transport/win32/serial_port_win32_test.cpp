// The Windows COM port. The reasons of a failed open need no port; the rest
// runs on the COM port named by QX530_TEST_COM (its number), one that nobody
// answers on, and is skipped without it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <windows.h>

#include "base/config_directory.h"
#include "i18n/failures.h"
#include "ports/com_map.h"
#include "ports/port_report.h"
#include "ports/port_resolver.h"
#include "transport/port_access.h"
#include "transport/win32/port_claim_win32.h"
#include "transport/win32/serial_port_win32.h"

namespace {

// How the port list and the reasons name a copy of this program holding a port.
const std::string OtherCopy = "another qx530config or qx530ctl on this PC";

// Started as a child by the test of a port held elsewhere: hold the port the
// parent names, tell it so, and exit once it says so.
const bool childHeldPort = [] {
    // Runs at static initialisation, before any test; in a normal run both variables are unset and
    // it returns false, while a child started with them holds the port and exits without ever
    // running a test.
    const char* path = std::getenv("QX530_HOLD_PORT");
    const char* events = std::getenv("QX530_HOLD_EVENTS");
    if (!path || !events) return false;
    const std::string base = events;
    // The events are created by the parent: the child sets -held once it has the port and waits on
    // -release.
    HANDLE held = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, (base + "-held").c_str());
    HANDLE release = ::OpenEventA(SYNCHRONIZE, FALSE, (base + "-release").c_str());
    OpenResult port = Win32SerialPort::open(path, "19200,e,8,1");
    // Exit code 3 reports that the child could not set up; the parent accepts only exit code 0.
    if (!port.device || !held || !release) ::ExitProcess(3);
    ::SetEvent(held);
    ::WaitForSingleObject(release, 20000);
    port.device.reset();
    ::ExitProcess(0);
    return true;
}();

// atoi gives 0 when the variable is unset or not a number, and SetUp skips the test for 0.
int testComNumber() {
    const char* text = std::getenv("QX530_TEST_COM");
    return text ? std::atoi(text) : 0;
}

std::string comPath(int number) { return "\\\\.\\COM" + std::to_string(number); }

class Win32SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        comNo_ = testComNumber();
        // Only COM1 to COM16 are accepted, the same range outside of which PortResolver answers
        // NoSuchPort.
        if (comNo_ < 1 || comNo_ > 16) GTEST_SKIP() << "QX530_TEST_COM names no COM port to test on";
        path_ = comPath(comNo_);
    }
    // The speed the port is at, read by an open of its own.
    DWORD speedSeenFromOutside() {
        // Share mode 0 asks for sole access, so this open fails while any other handle to the port
        // is still open; a success therefore also shows that the program's handle was closed.
        HANDLE handle = ::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(handle, INVALID_HANDLE_VALUE);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        EXPECT_TRUE(::GetCommState(handle, &dcb));
        ::CloseHandle(handle);
        return dcb.BaudRate;
    }
    // Only speed and parity are changed on the DCB that was read, so the port's other settings
    // stay as they were.
    void setSpeedFromOutside(DWORD baud, bool evenParity = false) {
        HANDLE handle = ::CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(::GetCommState(handle, &dcb));
        dcb.BaudRate = baud;
        dcb.fParity = evenParity;
        dcb.Parity = evenParity ? EVENPARITY : NOPARITY;
        EXPECT_TRUE(::SetCommState(handle, &dcb));
        ::CloseHandle(handle);
    }
    static DWORD speedOf(const OpenResult& open) {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        // Reads the line through the handle the device itself holds, which takes the device to be
        // a Win32SerialPort.
        EXPECT_TRUE(::GetCommState(static_cast<Win32SerialPort&>(*open.device).handle(), &dcb));
        return dcb.BaudRate;
    }

    int comNo_ = 0;
    std::string path_;
};

}  // namespace

// Errors meaning the device is missing map to NoSuchPort, access and sharing errors to PortInUse,
// and any other error to SystemError.
TEST(Win32OpenErrors, SystemErrorsGiveTheirReason) {
    const struct {
        DWORD error;
        LinkError expected;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, LinkError::NoSuchPort},   {ERROR_PATH_NOT_FOUND, LinkError::NoSuchPort},
        {ERROR_DEV_NOT_EXIST, LinkError::NoSuchPort},    {ERROR_ACCESS_DENIED, LinkError::PortInUse},
        {ERROR_SHARING_VIOLATION, LinkError::PortInUse}, {ERROR_GEN_FAILURE, LinkError::SystemError},
        {ERROR_INVALID_PARAMETER, LinkError::SystemError},
    };
    for (const auto& c : cases) EXPECT_EQ(openErrorFromSystem(c.error), c.expected) << c.error;
}

TEST(Win32OpenErrors, ComPortTheSystemDoesNotKnowIsNoSuchPort) {
    int absent = 0;
    wchar_t target[512];
    // Searches down from COM16 for a name that QueryDosDeviceW does not know; a return of 0 means
    // that no device has the name.
    for (int n = 16; n >= 1 && absent == 0; --n)
        if (::QueryDosDeviceW((L"COM" + std::to_wstring(n)).c_str(), target, 512) == 0) absent = n;
    ASSERT_NE(absent, 0) << "every COM port from 1 to 16 exists";

    const OpenResult result = PortResolver(configDirectory()).open(absent, "19200,e,8,1");
    EXPECT_EQ(result.device, nullptr);
    EXPECT_EQ(result.failure.error, LinkError::NoSuchPort);
    EXPECT_EQ(result.failure.device, comPath(absent));
    // The system's own text is kept even when the failure is NoSuchPort.
    EXPECT_FALSE(result.failure.systemText.empty());
    EXPECT_EQ(checkPortAvailability(comPath(absent), {}).error, LinkError::NoSuchPort);
    // Numbers outside 1 to 16 are reported as NoSuchPort.
    for (int outOfRange : {0, 17, -1}) {
        EXPECT_EQ(PortResolver(configDirectory()).open(outOfRange, "19200,e,8,1").failure.error,
                  LinkError::NoSuchPort)
            << outOfRange;
    }
}

TEST(Win32ConfigDirectory, UnderLocalAppData) {
    wchar_t saved[1024];
    // The variable is saved so that it can be put back at the end; a value of 1024 wide characters
    // or more is not restored.
    const DWORD savedLength = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, 1024);
    // A user name outside ASCII, with and without a trailing backslash: the result is UTF-8 (ë as
    // C3 AB) and has one separator either way.
    for (const wchar_t* value : {L"C:\\Users\\Zo\u00eb\\AppData\\Local", L"C:\\Users\\Zo\u00eb\\AppData\\Local\\"}) {
        ::SetEnvironmentVariableW(L"LOCALAPPDATA", value);
        EXPECT_EQ(configDirectory(), "C:\\Users\\Zo\xc3\xab\\AppData\\Local\\VELDO\\QX530RM2Config");
    }
    // Without the variable: the shell's folder for it, never a relative path.
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    const std::string fallback = configDirectory();
    // A drive letter followed by ":\" shows an absolute path.
    EXPECT_EQ(fallback.substr(1, 2), ":\\") << fallback;
    EXPECT_TRUE(fallback.ends_with("\\VELDO\\QX530RM2Config")) << fallback;
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", savedLength > 0 && savedLength < 1024 ? saved : nullptr);
}

TEST_F(Win32SerialPortTest, SecondOpenIsRefusedAsInUseUntilTheFirstCloses) {
    OpenResult first = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
    ASSERT_TRUE(first.device) << describeFailure(first.failure);
    EXPECT_EQ(first.failure.device, path_);

    // A second open from the same process is refused as in use, and the holder named is this
    // program's own claim.
    const OpenResult second = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
    EXPECT_EQ(second.device, nullptr);
    EXPECT_EQ(second.failure.error, LinkError::PortInUse);
    EXPECT_EQ(second.failure.holders, std::vector<PortHolder>{PortClaim::holder()});
    EXPECT_EQ(checkPortAvailability(path_, {}).error, LinkError::PortInUse);

    // Resetting the device closes the port, so the next open succeeds.
    first.device.reset();
    EXPECT_TRUE(PortResolver(configDirectory()).open(comNo_, "19200,e,8,1").device);
}

TEST_F(Win32SerialPortTest, PortHeldByAnotherProcessIsInUse) {
    // The pid in the event names keeps runs of the test that are going at the same time apart;
    // both events are manual-reset and start unsignalled.
    const std::string events = "qx530-test-" + std::to_string(::GetCurrentProcessId());
    HANDLE held = ::CreateEventA(nullptr, TRUE, FALSE, (events + "-held").c_str());
    HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, (events + "-release").c_str());
    ASSERT_TRUE(held && release);

    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The child runs this same test executable, where the static initializer above picks up the
    // variables.
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\"";
    ::SetEnvironmentVariableA("QX530_HOLD_PORT", path_.c_str());
    ::SetEnvironmentVariableA("QX530_HOLD_EVENTS", events.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    // A null environment gives the child a copy of the parent's environment, which is why the
    // variables are set just before the call and cleared just after it.
    const BOOL started = ::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                          &startup, &child);
    ::SetEnvironmentVariableA("QX530_HOLD_PORT", nullptr);
    ::SetEnvironmentVariableA("QX530_HOLD_EVENTS", nullptr);
    ASSERT_TRUE(started);

    const HANDLE waitFor[] = {held, child.hProcess};
    // WAIT_OBJECT_0 means that -held came first; a child that exits early ends the wait on its
    // process handle instead, and the assertion fails.
    ASSERT_EQ(::WaitForMultipleObjects(2, waitFor, FALSE, 20000), WAIT_OBJECT_0) << "the child did not hold the port";
    const OpenResult refused = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
    EXPECT_EQ(refused.device, nullptr);
    EXPECT_EQ(refused.failure.error, LinkError::PortInUse);
    // The holder is described as another copy of the program, since the port is held from another
    // process.
    EXPECT_EQ(describeFailure(refused.failure), path_ + ": in use by " + OtherCopy);
    const LinkFailure seen = checkPortAvailability(path_, {});
    EXPECT_EQ(seen.error, LinkError::PortInUse);
    // With 0, the port list's text carries no path.
    EXPECT_EQ(portStateText(seen, 0), "in use by " + OtherCopy);

    ::SetEvent(release);
    EXPECT_EQ(::WaitForSingleObject(child.hProcess, 20000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    ::GetExitCodeProcess(child.hProcess, &exitCode);
    // Exit code 0 shows that the child held the port and let it go when released.
    EXPECT_EQ(exitCode, 0u);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(held);
    ::CloseHandle(release);
    // With the child gone, the port opens again and reads as available.
    EXPECT_TRUE(PortResolver(configDirectory()).open(comNo_, "19200,e,8,1").device);
    EXPECT_EQ(checkPortAvailability(path_, {}).error, LinkError::None);
}

TEST_F(Win32SerialPortTest, LineSetAtOpenAndGivenBackAtClose) {
    // 9600 is set from outside first, so the check after the block shows that closing gave back
    // the speed that was found at open.
    setSpeedFromOutside(9600);
    {
        const OpenResult open = PortResolver(configDirectory()).open(comNo_, "115200,e,8,1");
        ASSERT_TRUE(open.device) << describeFailure(open.failure);
        EXPECT_EQ(speedOf(open), 115200u);
    }
    EXPECT_EQ(speedSeenFromOutside(), 9600u);
    {
        // A text that cannot be parsed leaves the line as it was.
        const OpenResult open = PortResolver(configDirectory()).open(comNo_, "fast please");
        ASSERT_TRUE(open.device) << describeFailure(open.failure);
        // The port still runs at the 9600 set above, since the text could not be parsed.
        EXPECT_EQ(speedOf(open), 9600u);
    }
}

TEST_F(Win32SerialPortTest, OpensAtTheSettingAlreadyThere) {
    // A pseudo-terminal behind the port refuses a change of parity alone;
    // the speed is right, so the port is used.
    setSpeedFromOutside(19200, true);
    // The port already has the requested speed and parity, and the open must still succeed with
    // nothing to change.
    const OpenResult open = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
    ASSERT_TRUE(open.device) << describeFailure(open.failure);
    EXPECT_EQ(speedOf(open), 19200u);
}

TEST_F(Win32SerialPortTest, ListedUnderTheNumberTheSystemGaveIt) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // A temporary directory named after the pid keeps this map apart from the user's own
    // configuration.
    const std::filesystem::path configDir =
        std::filesystem::path(temp) / ("qx530-map-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(configDir);
    {
        ComPortMap map(configDir.string());
        // The map gives the system's device path for the test port's number.
        EXPECT_EQ(map.devicePath(comNo_), path_);
        const auto entry = portReportFor(map, comNo_);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->availability.error, LinkError::None);
        EXPECT_TRUE(entry->label.starts_with("COM" + std::to_string(comNo_) + " = " + path_)) << entry->label;

        const OpenResult open = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
        ASSERT_TRUE(open.device) << describeFailure(open.failure);
        // While the port is open, the report for the same number says it is in use.
        EXPECT_EQ(portReportFor(map, comNo_)->availability.error, LinkError::PortInUse);
    }
    // The system's numbers are not ours to remember.
    EXPECT_FALSE(std::filesystem::exists(configDir / "com-numbers"));
    // The temporary directory is removed whatever it holds.
    std::filesystem::remove_all(configDir);
}

TEST_F(Win32SerialPortTest, EmptyReadTakesAboutAMillisecond) {
    OpenResult open = PortResolver(configDirectory()).open(comNo_, "19200,e,8,1");
    ASSERT_TRUE(open.device) << describeFailure(open.failure);
    // A request goes out so that the reads follow a write, as in real use; nobody answers it.
    const uint8_t request[] = {0x01, '0', '0', 'A', 'C'};
    EXPECT_TRUE(open.device->write(request, sizeof request));

    constexpr int Reads = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < Reads; ++i) {
        uint8_t byte = 0;
        // Each read must come back with no byte.
        ASSERT_EQ(open.device->readByte(byte), 0) << "nobody answers on this port";
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // Neither a busy loop nor a wait that would hold up the window's messages.
    EXPECT_GE(elapsed.count(), Reads * 500) << "us for " << Reads << " reads";
    EXPECT_LE(elapsed.count(), Reads * 5000) << "us for " << Reads << " reads";
    // Reads that find nothing do not mark the device as gone.
    EXPECT_FALSE(open.device->hasGone());
}
