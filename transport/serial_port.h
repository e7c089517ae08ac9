#pragma once
// A serial device on a POSIX system, opened exclusively with a line setting,
// with the reason when it cannot be.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/byte_device.h"
#include "link/link.h"

// The ioctl the low-latency request goes through; tests replace it to see
// the request made and undone.
using SerialIoctl = std::function<int(int fd, unsigned long request, void* argument)>;

// A real serial device opened exclusively (O_NOCTTY, flock, TIOCEXCL), its
// termios and low-latency flag saved at open and given back at close.
class PosixSerialPort final : public ByteDevice {
public:
    // The port, or why it cannot be opened. A line-settings text that cannot
    // be parsed leaves the line as it was.
    static OpenResult open(const std::string& devicePath, const std::string& lineSettings,
                           SerialIoctl serialIoctl = {});
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool write(const uint8_t* data, std::size_t count) override;
    int readByte(uint8_t& byte) override;
    // poll() until a byte or the end of the wait.
    int readByteWithin(uint8_t& byte, int waitMs) override;
    int discardPending() override;
    bool hasGone() const override { return gone_; }
    int transmitRemainingMs() const override;
    int fd() const { return fd_; }
    // True when open() switched the device to low latency (and close undoes it).
    bool lowLatencyRequested() const { return lowLatencySet_; }

private:
    PosixSerialPort(int fd, SerialIoctl serialIoctl);
    enum class Fill { Got, Empty, Gone };
    Fill fillReceiveBuffer();
    void requestLowLatency();
    void restoreLowLatency();

    int fd_ = -1;
    SerialIoctl ioctl_;
    uint8_t rxBuffer_[64] = {};
    std::size_t rxNext_ = 0;
    std::size_t rxEnd_ = 0;
    bool gone_ = false;
    bool haveSavedTermios_ = false;
    bool lowLatencySet_ = false;
    // When the bytes written so far will have left the line (monotonic ns),
    // computed from the line setting: 10 bits a byte, 11 with parity.
    int64_t nsPerByte_ = 0;
    int64_t transmitEndNs_ = 0;
    struct SavedState;
    std::unique_ptr<SavedState> saved_;
};
