#include "base/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// The folder holding path ("." for a bare name) and the name within it.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {std::string(1, '.'), path};
    return {slash == 0 ? std::string(1, '/') : path.substr(0, slash), path.substr(slash + 1)};
}

FileStatus failure(FileError error, const std::string& what, const std::string& path, int err) {
    const std::string systemText = std::strerror(err);
    return FileStatus{error, what + " " + path + ": " + systemText, systemText};
}

// A temporary file beside the target, removed again unless it was renamed
// into place.
class TempFile {
public:
    explicit TempFile(const std::string& target) : target_(target) {
        const auto [folder, name] = splitPath(target);
        path_.append(folder).append("/.").append(name).append(".XXXXXX");
        fd_ = ::mkstemp(path_.data());
        if (fd_ < 0) {
            error_ = errno;
            path_.clear();
        }
    }
    ~TempFile() {
        // Only reached with an open descriptor on a failure path; its close
        // result changes nothing, the file is removed next.
        if (fd_ >= 0) (void)::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    FileStatus created() const {
        if (fd_ >= 0) return {};
        return failure(FileError::TempFile, "cannot create a temporary file beside", target_, error_);
    }

    // Writes everything, flushes it to the disk and closes the file.
    FileStatus writeAndSync(std::string_view text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return failure(FileError::Write, "cannot write the new", target_, errno);
            }
            done += std::size_t(n);
        }
        if (::fsync(fd_) != 0) return failure(FileError::Write, "cannot flush the new", target_, errno);
        const int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0) return failure(FileError::Write, "cannot close the new", target_, errno);
        return {};
    }

    FileStatus renameTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return failure(FileError::Replace, "cannot rename " + path_ + " to", target, errno);
        path_.clear();
        return {};
    }

private:
    const std::string& target_;
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};

// Makes the rename itself durable. A folder that cannot be opened or flushed
// leaves the new file in place all the same; nothing to undo, so no failure.
void syncFolderOf(const std::string& path) {
    const std::string folder = splitPath(path).first;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    (void)::close(fd);
}

} // namespace

FileContents readWholeFile(const std::string& path) {
    FileContents out;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        out.status = failure(err == ENOENT ? FileError::Missing : FileError::Unreadable, "cannot read", path, err);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        // Reading a folder fails with EISDIR: those are the system's words
        // for it. A device or a pipe could be read; the system has none.
        out.status = FileStatus{FileError::Unreadable, "not a regular file: " + path,
                                S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::string()};
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.status = failure(FileError::Unreadable, "cannot open", path, errno);
        return out;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        out.status = FileStatus{FileError::Unreadable, "cannot read " + path, {}};
        return out;
    }
    out.text = std::move(buffer).str();
    return out;
}

FileStatus keepAsBad(const std::string& path) {
    const std::string bad = path + ".bad";
    if (::rename(path.c_str(), bad.c_str()) != 0 && errno != ENOENT)
        return failure(FileError::KeepAside, "cannot rename " + path + " to", bad, errno);
    return {};
}

FileStatus writeFileAtomically(const std::string& path, std::string_view text, OldFile old) {
    TempFile temp(path);
    if (FileStatus s = temp.created(); !s.ok()) return s;
    if (FileStatus s = temp.writeAndSync(text); !s.ok()) return s;
    if (old == OldFile::KeepAsBad)
        if (FileStatus s = keepAsBad(path); !s.ok()) return s;
    if (FileStatus s = temp.renameTo(path); !s.ok()) return s;
    syncFolderOf(path);
    return {};
}

} // namespace base
