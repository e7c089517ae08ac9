#include "transport/win32/serial_port_win32.h"

#include <chrono>

#include "base/text_win32.h"
#include "transport/win32/line_dcb.h"

namespace {

constexpr DWORD WriteTimeoutMs = 1000;        // a line that does not drain
constexpr DWORD WriteTimeoutPerByteMs = 3;    // a byte at 4800 baud takes about 2 ms

// A read returns at once with what has arrived, or waits up to 1 ms for the
// first byte and returns as soon as it comes.
COMMTIMEOUTS linkTimeouts() {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = 1;
    timeouts.WriteTotalTimeoutMultiplier = WriteTimeoutPerByteMs;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    return timeouts;
}

OpenResult failure(LinkError error, const std::string& device, DWORD systemError) {
    OpenResult result;
    result.failure.error = error;
    result.failure.device = device;
    if (systemError != ERROR_SUCCESS) result.failure.systemText = base::systemErrorText(systemError);
    return result;
}

}  // namespace

LinkError openErrorFromSystem(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_UNIT:
    case ERROR_NOT_READY:
        return LinkError::NoSuchPort;
    // Windows answers a second open of a COM port with access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return LinkError::PortInUse;
    default:
        return LinkError::SystemError;
    }
}

OpenResult Win32SerialPort::open(const std::string& devicePath, const std::string& lineSettings) {
    auto claim = std::make_unique<PortClaim>(devicePath);
    if (claim->error() != 0) return failure(LinkError::SystemError, devicePath, claim->error());
    if (!claim->held()) {
        OpenResult result = failure(LinkError::PortInUse, devicePath, ERROR_SUCCESS);
        result.failure.holders = {PortClaim::holder()};
        return result;
    }
    const HANDLE handle = ::CreateFileW(base::widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return failure(openErrorFromSystem(error), devicePath, error);
    }
    // From here on the port's destructor closes the handle and gives back
    // whatever was saved.
    std::unique_ptr<Win32SerialPort> port(new Win32SerialPort(handle, std::move(claim)));
    port->savedDcb_.DCBlength = sizeof(DCB);
    if (!::GetCommState(handle, &port->savedDcb_))
        return failure(LinkError::NotSerialDevice, devicePath, ::GetLastError());
    port->haveSavedDcb_ = true;
    port->haveSavedTimeouts_ = ::GetCommTimeouts(handle, &port->savedTimeouts_) != 0;

    if (const auto setting = parseLineSettings(lineSettings)) {
        DCB dcb = port->savedDcb_;
        if (applyLineSetting(dcb, *setting) && !::SetCommState(handle, &dcb)) {
            // A pseudo-terminal behind Wine's port refuses a change of parity
            // alone, as it does on Linux, and talks on at the speed set: only
            // a speed that did not take is a reason.
            const DWORD error = ::GetLastError();
            DCB now{};
            now.DCBlength = sizeof(DCB);
            if (!::GetCommState(handle, &now) || now.BaudRate != dcb.BaudRate)
                return failure(LinkError::LineSettingRefused, devicePath, error);
        }
    }
    // Without these a read would wait for bytes indefinitely.
    COMMTIMEOUTS timeouts = linkTimeouts();
    if (!::SetCommTimeouts(handle, &timeouts)) return failure(LinkError::SystemError, devicePath, ::GetLastError());
    // An open starts with empty buffers: bytes left from before answer no
    // request of ours.
    (void)::PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);

    OpenResult result;
    result.failure.device = devicePath;
    result.device = std::move(port);
    return result;
}

Win32SerialPort::~Win32SerialPort() {
    if (haveSavedTimeouts_) (void)::SetCommTimeouts(handle_, &savedTimeouts_);
    if (haveSavedDcb_) (void)::SetCommState(handle_, &savedDcb_);
    ::CloseHandle(handle_);
}

bool Win32SerialPort::write(const uint8_t* data, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(count - done);
        if (!::WriteFile(handle_, data + done, chunk, &written, nullptr)) return false;
        if (written == 0) return false;   // the write time-out ran out: the line does not drain
        done += written;
    }
    return true;
}

int Win32SerialPort::readByte(uint8_t& byte) {
    // Bytes already waiting are taken in one go and handed out one at a time.
    if (rxNext_ == rxEnd_) {
        const auto start = std::chrono::steady_clock::now();
        if (!fillReceiveBuffer()) {
            // A read that came back early without a byte (a port gone away,
            // or a driver that ignores the read time-out) still takes its
            // millisecond, so the receive loop keeps its pace.
            if (std::chrono::steady_clock::now() - start < std::chrono::microseconds(500)) ::Sleep(1);
            return 0;
        }
    }
    byte = rxBuffer_[rxNext_++];
    return 1;
}

int Win32SerialPort::discardPending() {
    std::size_t dropped = rxEnd_ - rxNext_;
    rxNext_ = rxEnd_;
    DWORD errors = 0;
    COMSTAT status{};
    if (::ClearCommError(handle_, &errors, &status)) dropped += status.cbInQue;
    // A failed purge leaves the bytes to the reply's checks; a port that has
    // gone shows at the next read.
    (void)::PurgeComm(handle_, PURGE_RXCLEAR);
    return static_cast<int>(dropped);
}

bool Win32SerialPort::fillReceiveBuffer() {
    DWORD got = 0;
    if (!::ReadFile(handle_, rxBuffer_, sizeof rxBuffer_, &got, nullptr)) {
        gone_ = true;   // the device was removed, or the driver gave up on it
        return false;
    }
    if (got == 0) return false;
    rxNext_ = 0;
    rxEnd_ = got;
    return true;
}
