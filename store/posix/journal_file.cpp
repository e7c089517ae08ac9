// Appending to a journal file on POSIX systems: flock for the lock, fsync for
// the disk.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/journal_file.h"
#include "store/journal_steps.h"

namespace store {

namespace {

// An open file descriptor, closed (and so unlocked) on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) (void)::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

JournalFailure failure(JournalError error, const std::string& path, int err) {
    return {error, path, std::strerror(err)};
}

bool readAt(int fd, char* into, std::size_t count, off_t at) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    (void)::close(fd);
}

}  // namespace

JournalFailure appendLine(const std::string& path, const LineMaker& makeLine, const AppendSeam& seam) {
    if (auto seamed = seamFailure(seam, AppendStep::Open, JournalError::OpenFailed, path)) return *seamed;
    // Not blocking: a pipe or a device under the name must not hold the
    // program up before it is refused below.
    Descriptor file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644));
    if (file.get() < 0) return failure(errno == ENXIO ? JournalError::NotRegularFile : JournalError::OpenFailed, path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failure(JournalError::OpenFailed, path, errno);
    if (!S_ISREG(info.st_mode)) return {JournalError::NotRegularFile, path, {}};

    if (auto seamed = seamFailure(seam, AppendStep::Lock, JournalError::LockFailed, path)) return *seamed;
    int locked;
    do {
        locked = ::flock(file.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return failure(JournalError::LockFailed, path, errno);

    // The size and tail as they are now that no other append runs.
    if (::fstat(file.get(), &info) != 0) return failure(JournalError::OpenFailed, path, errno);
    const off_t size = info.st_size;
    const std::size_t tailSize = static_cast<std::size_t>(std::min<off_t>(size, static_cast<off_t>(TailBytes)));
    std::string tail(tailSize, '\0');
    if (tailSize > 0 && !readAt(file.get(), tail.data(), tailSize, size - static_cast<off_t>(tailSize)))
        return failure(JournalError::Unreadable, path, errno == 0 ? EIO : errno);
    const std::string bytes = appendedBytes(std::move(tail), static_cast<off_t>(tailSize) == size, makeLine);

    if (auto seamed = seamFailure(seam, AppendStep::Write, JournalError::WriteFailed, path)) return *seamed;
    if (!writeAll(file.get(), bytes)) {
        const int err = errno;
        // What went in of the line is taken back, so that no part of it
        // stays behind as a torn line.
        (void)::ftruncate(file.get(), size);
        return failure(JournalError::WriteFailed, path, err);
    }
    if (auto seamed = seamFailure(seam, AppendStep::Flush, JournalError::FlushFailed, path)) return *seamed;
    if (::fsync(file.get()) != 0) return failure(JournalError::FlushFailed, path, errno);
    if (size == 0) syncFolderOf(path);   // a new file is found again after a crash
    return {};
}

}  // namespace store
