#pragma once
// A COM port on Windows, opened without sharing with a line setting, with the
// reason from the system when it cannot be.
#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

#include "link/byte_device.h"
#include "link/link.h"
#include "transport/win32/port_claim_win32.h"

// Why a COM port could not be opened, from the error CreateFile left.
LinkError openErrorFromSystem(DWORD error);

// A COM port opened for this program alone (a second open, here or in another
// process, is refused as in use); its DCB and time-outs are saved at open and
// given back at close.
class Win32SerialPort final : public ByteDevice {
public:
    // The port behind a device path such as \\.\COM3, or why it cannot be
    // opened. A line-settings text that cannot be parsed leaves the line as
    // it was.
    static OpenResult open(const std::string& devicePath, const std::string& lineSettings);
    ~Win32SerialPort() override;
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    bool write(const uint8_t* data, std::size_t count) override;
    int readByte(uint8_t& byte) override;
    int discardPending() override;
    bool hasGone() const override { return gone_; }
    HANDLE handle() const { return handle_; }

private:
    Win32SerialPort(HANDLE handle, std::unique_ptr<PortClaim> claim) : handle_(handle), claim_(std::move(claim)) {}
    bool fillReceiveBuffer();

    HANDLE handle_;
    std::unique_ptr<PortClaim> claim_;   // released after the handle is closed
    DCB savedDcb_{};
    COMMTIMEOUTS savedTimeouts_{};
    bool haveSavedDcb_ = false;
    bool haveSavedTimeouts_ = false;
    uint8_t rxBuffer_[64] = {};
    std::size_t rxNext_ = 0;
    std::size_t rxEnd_ = 0;
    bool gone_ = false;
};
