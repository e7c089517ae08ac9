#include "sim/pty_transport.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "base/config_directory.h"
#include "base/line_termios.h"
#include "link/frame.h"

namespace sim {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxRequestBytes = 1100;   // a request never comes near this

void drain(int fd) {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

PtyTransport::PtyTransport(std::string configDir, int comNumber, bool makeLink)
    : configDir_(std::move(configDir)), comNumber_(comNumber), wantLink_(makeLink) {}

PtyTransport::~PtyTransport() { stop(); }

bool PtyTransport::start(FrameHandler handler) {
    {
        std::lock_guard lock(mutex_);
        if (phase_ != Phase::Stopped) return false;
    }
    UniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return false;
    char name[128];
    if (::ptsname_r(master.get(), name, sizeof name) != 0) return false;
    UniqueFd kept(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!kept) return false;
    // Raw, so that the line discipline neither echoes requests back nor
    // turns the CR of a reply into a newline.
    termios tio{};
    if (::tcgetattr(master.get(), &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        // Refused or not, the line still carries bytes; the program sets its own speed.
        (void)::tcsetattr(master.get(), TCSANOW, &tio);
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    UniqueFd wakeRead(pipeFds[0]), wakeWrite(pipeFds[1]);

    std::lock_guard lock(mutex_);
    slave_ = name;
    link_.clear();
    if (wantLink_ && !makeLink()) {
        removePortsFolder();
        return false;
    }
    master_ = std::move(master);
    keptSlave_ = std::move(kept);
    wakeRead_ = std::move(wakeRead);
    wakeWrite_ = std::move(wakeWrite);
    handler_ = std::move(handler);
    pending_.clear();
    stopAsked_ = false;
    vanishAsked_ = false;
    phase_ = Phase::Running;
    worker_ = std::thread([this] { run(); });
    return true;
}

void PtyTransport::stop() {
    {
        std::lock_guard lock(mutex_);
        if (phase_ == Phase::Stopped) return;
    }
    stopAsked_ = true;
    wake();
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    removeLink();
    removePortsFolder();
    master_.reset();
    keptSlave_.reset();
    wakeRead_.reset();
    wakeWrite_.reset();
    phase_ = Phase::Stopped;
    changed_.notify_all();
}

void PtyTransport::vanish() {
    if (onWorker()) {
        disappear();
        return;
    }
    std::unique_lock lock(mutex_);
    if (phase_ != Phase::Running) return;
    vanishAsked_ = true;
    wake();
    changed_.wait(lock, [this] { return phase_ != Phase::Running; });
}

std::string PtyTransport::slavePath() const {
    std::lock_guard lock(mutex_);
    return slave_;
}

std::string PtyTransport::linkPath() const {
    std::lock_guard lock(mutex_);
    return link_;
}

void PtyTransport::wake() {
    const char byte = 1;
    // A full pipe already wakes the worker.
    if (wakeWrite_) (void)::write(wakeWrite_.get(), &byte, 1);
}

bool PtyTransport::makeLink() {
    const std::string dir = configDir_.empty() ? configDirectory() : configDir_;
    const fs::path ports = fs::path(dir) / "ports";
    const fs::path linkFile = ports / ("COM" + std::to_string(comNumber_));
    std::error_code error;
    const bool made = fs::create_directories(ports, error);
    if (error) return false;
    if (made) madePorts_ = ports.string();
    // Made under a temporary name and renamed over the old link, so that a
    // reader never finds the port missing in between.
    const fs::path temporary = ports / (".COM" + std::to_string(comNumber_) + ".sim" + std::to_string(::getpid()));
    fs::remove(temporary, error);
    fs::create_symlink(slave_, temporary, error);
    if (error) return false;
    fs::rename(temporary, linkFile, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    link_ = linkFile.string();
    return true;
}

void PtyTransport::removeLink() {
    if (link_.empty()) return;
    // Only our own link: another simulator may have taken the port meanwhile.
    std::error_code error;
    if (fs::is_symlink(link_, error) && fs::read_symlink(link_, error).string() == slave_) fs::remove(link_, error);
}

void PtyTransport::removePortsFolder() {
    if (madePorts_.empty()) return;
    // remove() takes an empty folder only: a link another simulator or the
    // user put there meanwhile keeps it.
    std::error_code error;
    fs::remove(madePorts_, error);
    madePorts_.clear();
}

void PtyTransport::disappear() {
    std::lock_guard lock(mutex_);
    removeLink();
    master_.reset();
    keptSlave_.reset();
    phase_ = Phase::Vanished;
    changed_.notify_all();
}

void PtyTransport::run() {
    std::array<uint8_t, 256> buffer{};
    while (!stopAsked_) {
        if (vanishAsked_.exchange(false)) disappear();
        std::array<pollfd, 2> fds{pollfd{wakeRead_.get(), POLLIN, 0}, pollfd{master_.get(), POLLIN, 0}};
        const nfds_t count = master_ ? 2 : 1;
        if (::poll(fds.data(), count, -1) < 0) continue;   // EINTR
        if (fds[0].revents & POLLIN) {
            drain(wakeRead_.get());
            continue;
        }
        if (count < 2 || fds[1].revents == 0) continue;
        const ssize_t n = ::read(master_.get(), buffer.data(), buffer.size());
        if (n > 0) {
            take(buffer.data(), static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            pause(10);   // EIO or hangup: try again shortly without spinning
        }
    }
}

void PtyTransport::take(const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (byte == SOH) {
            // A new start drops whatever came before it.
            pending_.assign(1, SOH);
            continue;
        }
        if (pending_.empty()) continue;
        pending_.push_back(byte);
        if (byte == CR) {
            const std::vector<uint8_t> frame = std::move(pending_);
            pending_.clear();
            handler_(frame);
            if (!master_) return;   // vanished while handling it
        } else if (pending_.size() > kMaxRequestBytes) {
            pending_.clear();
        }
    }
}

int PtyTransport::lineBaud() const {
    termios tio{};
    if (!master_ || ::tcgetattr(master_.get(), &tio) != 0) return 0;
    return baudFromSpeed(::cfgetospeed(&tio));
}

bool PtyTransport::pause(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stopAsked_) return false;
        // A wish to vanish ends the pause; the worker's loop carries it out.
        if (vanishAsked_) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd p{wakeRead_.get(), POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000))) > 0) drain(wakeRead_.get());
    }
}

bool PtyTransport::write(const std::vector<uint8_t>& bytes, int idleLimitMs) {
    // The master is non-blocking, so that neither a program that stopped
    // reading nor a stop can hang the worker.
    std::size_t done = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (done < bytes.size()) {
        if (stopAsked_ || !master_) return false;
        const ssize_t n = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            lastProgress = std::chrono::steady_clock::now();
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(idleLimitMs)) return false;
            pollfd p{master_.get(), POLLOUT, 0};
            (void)::poll(&p, 1, 10);   // at most 10 ms, then the limits are looked at again
        } else {
            return false;
        }
    }
    return true;
}

void PtyTransport::waitUntilRead(int limitMs) {
    // The kernel hands written bytes to the reading side a moment later, so
    // wait until they have shown up in the input queue and then left it. If
    // they never show up the program has already taken them.
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(limitMs);
    const auto neverSeenLimit = std::chrono::milliseconds(200);
    bool seen = false;
    for (;;) {
        int queued = 0;
        // The kept slave descriptor sees the same input queue as the program's.
        if (!keptSlave_ || ::ioctl(keptSlave_.get(), FIONREAD, &queued) != 0) return;
        if (queued > 0) seen = true;
        else if (seen) return;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > limit || (!seen && elapsed > neverSeenLimit) || !pause(2)) return;
    }
}

}  // namespace sim
