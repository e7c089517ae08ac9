#include "transport/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/stat.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "base/line_termios.h"
#include "base/unique_fd.h"

namespace {

constexpr int ReadWaitMs = 1;
constexpr int WriteStallLimitMs = 1000;
constexpr int MaxDiscardReads = 64;   // a line that never stops sending is not waited out

int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A device that has gone away answers poll() and read() at once. Waiting out
// the rest of the read time keeps the receive loop at its usual pace, so it
// still ends by its time-out instead of spinning.
void sleepRestOfReadWait(int64_t startNs, int waitMs) {
    const int64_t remaining = static_cast<int64_t>(waitMs) * 1000000 - (monotonicNs() - startNs);
    if (remaining <= 0) return;
    timespec ts{static_cast<time_t>(remaining / 1000000000), static_cast<long>(remaining % 1000000000)};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

OpenResult failure(LinkError error, const std::string& device, int savedErrno = 0) {
    OpenResult result;
    result.failure.error = error;
    result.failure.device = device;
    if (savedErrno != 0) result.failure.systemText = std::strerror(savedErrno);
    return result;
}

std::string groupOf(const std::string& devicePath) {
    struct stat st{};
    if (::stat(devicePath.c_str(), &st) != 0) return {};
    if (const group* entry = ::getgrgid(st.st_gid)) return entry->gr_name;
    return std::to_string(st.st_gid);
}

// The reason of a failed open(2) of a device node.
OpenResult openFailure(const std::string& devicePath, int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return failure(LinkError::NoSuchPort, devicePath, error);
    case EACCES:
    case EPERM: {
        OpenResult result = failure(LinkError::PermissionDenied, devicePath, error);
        result.failure.group = groupOf(devicePath);
        return result;
    }
    case EBUSY: return failure(LinkError::PortInUse, devicePath, error);
    default: return failure(LinkError::SystemError, devicePath, error);
    }
}

// Pseudo-terminals take any speed but refuse a change of parity alone; a real
// UART or adapter that refuses a setting would talk at the wrong speed.
bool isPseudoTerminal(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return false;
    const unsigned majorNo = (static_cast<unsigned>(st.st_rdev) >> 8) & 0xFFF;
    return majorNo >= 136 && majorNo <= 143;   // the Unix98 pty slaves
}

}  // namespace

struct PosixSerialPort::SavedState {
    termios tio{};
};

PosixSerialPort::PosixSerialPort(int fd, SerialIoctl serialIoctl) : fd_(fd), ioctl_(std::move(serialIoctl)) {
    if (!ioctl_)
        ioctl_ = [](int handle, unsigned long request, void* argument) { return ::ioctl(handle, request, argument); };
}

OpenResult PosixSerialPort::open(const std::string& devicePath, const std::string& lineSettings,
                                 SerialIoctl serialIoctl) {
    // Owned here while open() is still deciding whether to keep it.
    UniqueFd fd(::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return openFailure(devicePath, errno);
    if (!::isatty(fd.get())) return failure(LinkError::NotSerialDevice, devicePath);

    // flock() keeps out a second open in this process and other processes,
    // root included; TIOCEXCL adds the tty's own guard against non-root opens.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return failure(LinkError::PortInUse, devicePath);
    (void)::ioctl(fd.get(), TIOCEXCL);

    std::unique_ptr<PosixSerialPort> port(new PosixSerialPort(fd.release(), std::move(serialIoctl)));
    port->saved_ = std::make_unique<SavedState>();
    port->haveSavedTermios_ = ::tcgetattr(port->fd_, &port->saved_->tio) == 0;

    if (port->haveSavedTermios_) {
        if (const auto setting = parseLineSettings(lineSettings)) {
            port->nsPerByte_ = (setting->evenParity ? 11 : 10) * int64_t{1000000000} / setting->baud;
            termios tio = port->saved_->tio;
            // A pseudo-terminal refuses a change of parity alone with EINVAL and
            // then talks on as before, so its refusal is let pass; a real device
            // that refuses would talk at the wrong setting, so that is a reason.
            if (applyLineSetting(tio, *setting) && ::tcsetattr(port->fd_, TCSANOW, &tio) != 0 &&
                !isPseudoTerminal(port->fd_)) {
                const int error = errno;
                OpenResult refused = failure(LinkError::LineSettingRefused, devicePath, error);
                return refused;   // the port's destructor gives the line back
            }
        }
    }
    port->requestLowLatency();
    // An open starts with an empty receive buffer: bytes left from before (the
    // rest of a flood, a reply that came too late) answer no request of ours.
    (void)::tcflush(port->fd_, TCIFLUSH);
    OpenResult result;
    result.failure.device = devicePath;
    result.device = std::move(port);
    return result;
}

void PosixSerialPort::requestLowLatency() {
    // USB adapters hold received bytes back for up to 16 ms unless asked not
    // to. Devices without the request (pseudo-terminals: ENOTTY) are left alone.
    serial_struct serial{};
    if (ioctl_(fd_, TIOCGSERIAL, &serial) != 0) return;
    if (serial.flags & ASYNC_LOW_LATENCY) return;
    serial.flags |= ASYNC_LOW_LATENCY;
    lowLatencySet_ = ioctl_(fd_, TIOCSSERIAL, &serial) == 0;
}

void PosixSerialPort::restoreLowLatency() {
    if (!lowLatencySet_) return;
    serial_struct serial{};
    if (ioctl_(fd_, TIOCGSERIAL, &serial) != 0) return;
    serial.flags &= ~static_cast<int>(ASYNC_LOW_LATENCY);
    // Nothing more can be done at close if the device refuses.
    (void)ioctl_(fd_, TIOCSSERIAL, &serial);
    lowLatencySet_ = false;
}

PosixSerialPort::~PosixSerialPort() {
    if (fd_ < 0) return;
    restoreLowLatency();
    if (haveSavedTermios_) (void)::tcsetattr(fd_, TCSANOW, &saved_->tio);
    (void)::ioctl(fd_, TIOCNXCL);
    (void)::flock(fd_, LOCK_UN);
    ::close(fd_);
}

int PosixSerialPort::transmitRemainingMs() const {
    const int64_t remaining = transmitEndNs_ - monotonicNs();
    return remaining > 0 ? static_cast<int>((remaining + 999999) / 1000000) : 0;
}

bool PosixSerialPort::write(const uint8_t* data, std::size_t count) {
    // write() returns once the bytes are queued: they leave the line one
    // after the other, after whatever was still being sent.
    transmitEndNs_ = std::max(transmitEndNs_, monotonicNs()) + static_cast<int64_t>(count) * nsPerByte_;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (errno == EIO || errno == ENXIO || errno == ENODEV) gone_ = true;
            return false;
        }
        // Output buffer full: wait for room, but give up on a line that never drains.
        pollfd pfd{fd_, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, WriteStallLimitMs);
        if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    }
    return true;
}

int PosixSerialPort::readByte(uint8_t& byte) { return readByteWithin(byte, ReadWaitMs); }

int PosixSerialPort::readByteWithin(uint8_t& byte, int waitMs) {
    waitMs = std::max(waitMs, ReadWaitMs);
    // Bytes already waiting are taken in one go and handed out one at a time,
    // so a reply costs a read call, not a poll and a read for every byte.
    if (rxNext_ == rxEnd_) {
        const int64_t start = monotonicNs();
        Fill fill = fillReceiveBuffer();
        if (fill == Fill::Empty) {
            pollfd pfd{fd_, POLLIN, 0};
            const int ready = ::poll(&pfd, 1, waitMs);
            if (ready == 0) return 0;  // the normal empty read: poll waited the whole time
            fill = ready > 0 ? fillReceiveBuffer() : Fill::Gone;
            // A hang-up with nothing left to read: the other end has gone.
            if (fill != Fill::Got && ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) gone_ = true;
        }
        if (fill != Fill::Got) {
            // poll() came back early without a byte to show for it: hang-up,
            // error or an interrupted call.
            sleepRestOfReadWait(start, waitMs);
            return 0;
        }
    }
    byte = rxBuffer_[rxNext_++];
    return 1;
}

int PosixSerialPort::discardPending() {
    // The descriptor does not block: read until nothing is waiting, a bounded
    // number of times against a line that never stops sending.
    std::size_t dropped = rxEnd_ - rxNext_;
    rxNext_ = rxEnd_;
    for (int round = 0; round < MaxDiscardReads && fillReceiveBuffer() == Fill::Got; ++round) {
        dropped += rxEnd_ - rxNext_;
        rxNext_ = rxEnd_;
    }
    return static_cast<int>(dropped);
}

PosixSerialPort::Fill PosixSerialPort::fillReceiveBuffer() {
    const ssize_t n = ::read(fd_, rxBuffer_, sizeof rxBuffer_);
    if (n > 0) {
        rxNext_ = 0;
        rxEnd_ = static_cast<std::size_t>(n);
        return Fill::Got;
    }
    // Nothing waiting reads as EAGAIN, or as 0 on a line left with VMIN 0.
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Fill::Empty;
    gone_ = true;        // EIO and the like: the device has gone away
    return Fill::Gone;
}
