#include "base/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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

    // The owner and mode of the file it replaces. Only root may give a file
    // away: for anyone else a file of another owner becomes theirs, as with
    // any editor, and its mode is kept all the same.
    FileStatus takeOverFrom(const struct stat& old) {
        (void)::fchown(fd_, old.st_uid, old.st_gid);
        if (::fchmod(fd_, old.st_mode & 07777) != 0)
            return failure(FileError::Write, "cannot keep the mode of", target_, errno);
        return {};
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

// Where a write to a path lands: the path itself, or the file its symbolic
// links lead to, and that file's status when it exists. Anything else than a
// regular file there is refused.
struct WriteTarget {
    std::string path;
    bool exists = false;
    struct stat old {};
    FileStatus refused;
};

WriteTarget writeTargetOf(const std::string& path) {
    namespace fs = std::filesystem;
    WriteTarget target;
    target.path = path;
    // As many links as the system itself follows before it gives up.
    for (int links = 0; links <= 40; ++links) {
        if (::lstat(target.path.c_str(), &target.old) != 0) return target;   // none yet, or the folder tells why
        if (S_ISLNK(target.old.st_mode)) {
            std::error_code ec;
            const fs::path next = fs::read_symlink(target.path, ec);
            if (ec) {
                target.refused = failure(FileError::NotAFile, "cannot follow the link", path, ec.value());
                return target;
            }
            target.path = (next.is_absolute() ? next : fs::path(target.path).parent_path() / next).string();
            continue;
        }
        if (!S_ISREG(target.old.st_mode)) {
            target.refused = FileStatus{FileError::NotAFile, "not a regular file: " + path,
                                        S_ISDIR(target.old.st_mode) ? std::strerror(EISDIR) : std::string()};
            return target;
        }
        target.exists = true;
        return target;
    }
    target.refused = failure(FileError::NotAFile, "cannot follow the links of", path, ELOOP);
    return target;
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
        out.status = FileStatus{FileError::NotAFile, "not a regular file: " + path,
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
    const WriteTarget target = writeTargetOf(path);
    if (!target.refused.ok()) return target.refused;
    TempFile temp(target.path);
    if (FileStatus s = temp.created(); !s.ok()) return s;
    if (target.exists)
        if (FileStatus s = temp.takeOverFrom(target.old); !s.ok()) return s;
    if (FileStatus s = temp.writeAndSync(text); !s.ok()) return s;
    if (old == OldFile::KeepAsBad)
        if (FileStatus s = keepAsBad(target.path); !s.ok()) return s;
    if (FileStatus s = temp.renameTo(target.path); !s.ok()) return s;
    syncFolderOf(target.path);
    return {};
}

} // namespace base
