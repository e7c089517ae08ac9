#include "base/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <utility>

#include <windows.h>

#include "base/text_win32.h"

namespace base {

namespace {

// The folder holding path ("." for a bare name) and the name within it; both
// separators count.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return {std::string(1, '.'), path};
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// Windows says "path not found" both when a folder on the way is missing and
// when a plain file stands where a folder should be; only the first is
// nothing at the path. True when the nearest part of the path that exists is
// not a folder.
bool fileStandsInThePath(const std::string& path) {
    std::string folder = splitPath(path).first;
    for (;;) {
        const DWORD attributes = ::GetFileAttributesW(widen(folder).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        const std::string up = splitPath(folder).first;
        if (up == folder || up == ".") return false;
        folder = up;
    }
}

FileStatus failure(FileError error, const std::string& what, const std::string& path, DWORD err) {
    const std::string systemText = systemErrorText(err);
    return FileStatus{error, what + " " + path + ": " + systemText, systemText};
}

// Owns a file handle; closing it on a failure path changes nothing, the file
// is removed next or was never ours to keep.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) (void)::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    bool close() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }
    void reset(HANDLE handle) {
        if (valid()) (void)::CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// A temporary file beside the target, removed again unless it was renamed
// into place.
class TempFile {
public:
    explicit TempFile(const std::string& target) : target_(target) {
        static std::atomic<unsigned> serial{0};
        const auto [folder, name] = splitPath(target);
        // Several tries: a name left by a crashed run must not block saves.
        for (int attempt = 0; attempt < 16 && !file_.valid(); ++attempt) {
            path_ = folder + "\\." + name + "." + std::to_string(::GetCurrentProcessId()) + "." +
                    std::to_string(serial++) + ".tmp";
            file_.reset(::CreateFileW(widen(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
            error_ = file_.valid() ? 0 : ::GetLastError();
            if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) break;
        }
        if (!file_.valid()) path_.clear();
    }
    ~TempFile() {
        if (file_.valid()) (void)file_.close();
        if (!path_.empty()) (void)::DeleteFileW(widen(path_).c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    FileStatus created() const {
        if (!path_.empty()) return {};
        return failure(FileError::TempFile, "cannot create a temporary file beside", target_, error_);
    }

    // Writes everything, flushes it to the disk and closes the file.
    FileStatus writeAndSync(std::string_view text) {
        std::size_t done = 0;
        while (done < text.size()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
            if (!::WriteFile(file_.get(), text.data() + done, chunk, &written, nullptr))
                return failure(FileError::Write, "cannot write the new", target_, ::GetLastError());
            done += written;
        }
        if (!::FlushFileBuffers(file_.get()))
            return failure(FileError::Write, "cannot flush the new", target_, ::GetLastError());
        if (!file_.close()) return failure(FileError::Write, "cannot close the new", target_, ::GetLastError());
        return {};
    }

    // Replaces the target in one step; MOVEFILE_WRITE_THROUGH returns only
    // once the rename is on the disk.
    FileStatus renameTo(const std::string& target) {
        if (!::MoveFileExW(widen(path_).c_str(), widen(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return failure(FileError::Replace, "cannot rename " + path_ + " to", target, ::GetLastError());
        path_.clear();
        return {};
    }

private:
    const std::string& target_;
    std::string path_;
    FileHandle file_{INVALID_HANDLE_VALUE};
    DWORD error_ = 0;
};

// Where a write to a path lands: the path itself, or the file a symbolic link
// there leads to. Anything else than a file on a disk there is refused.
struct WriteTarget {
    std::string path;
    FileStatus refused;
};

WriteTarget writeTargetOf(const std::string& path) {
    WriteTarget target{path, {}};
    const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;   // none yet, or the temporary file tells why
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        target.refused = FileStatus{FileError::NotAFile, "not a regular file: " + path, {}};
        return target;
    }
    // Opened as the system opens it, through any link, to see what it is and
    // where it really is.
    FileHandle file(::CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return target;   // the write itself tells why
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        target.refused = FileStatus{FileError::NotAFile, "not a regular file: " + path, {}};
        return target;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return target;
    wchar_t finalPath[MAX_PATH * 4];
    const DWORD length = ::GetFinalPathNameByHandleW(file.get(), finalPath, DWORD(std::size(finalPath)), FILE_NAME_NORMALIZED);
    if (length == 0 || length >= std::size(finalPath)) {
        target.refused = failure(FileError::NotAFile, "cannot follow the link", path, ::GetLastError());
        return target;
    }
    target.path = narrow(std::wstring_view(finalPath, length));
    return target;
}

} // namespace

FileContents readWholeFile(const std::string& path) {
    FileContents out;
    FileHandle file(::CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD err = ::GetLastError();
        // A folder cannot be opened as a file; the system's words are those
        // of that open.
        const DWORD attributes = ::GetFileAttributesW(widen(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            out.status = failure(FileError::NotAFile, "not a regular file:", path, err);
            return out;
        }
        const bool missing =
            err == ERROR_FILE_NOT_FOUND || (err == ERROR_PATH_NOT_FOUND && !fileStandsInThePath(path));
        out.status = failure(missing ? FileError::Missing : FileError::Unreadable, "cannot read", path, err);
        return out;
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        out.status = FileStatus{FileError::NotAFile, "not a regular file: " + path, {}};
        return out;
    }
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            out.status = failure(FileError::Unreadable, "cannot read", path, ::GetLastError());
            out.text.clear();
            return out;
        }
        if (got == 0) break;
        out.text.append(buffer, got);
    }
    return out;
}

FileStatus keepAsBad(const std::string& path) {
    const std::string bad = path + ".bad";
    if (!::MoveFileExW(widen(path).c_str(), widen(bad).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)
            return failure(FileError::KeepAside, "cannot rename " + path + " to", bad, err);
    }
    return {};
}

FileStatus writeFileAtomically(const std::string& path, std::string_view text, OldFile old) {
    const WriteTarget target = writeTargetOf(path);
    if (!target.refused.ok()) return target.refused;
    TempFile temp(target.path);
    if (FileStatus s = temp.created(); !s.ok()) return s;
    if (FileStatus s = temp.writeAndSync(text); !s.ok()) return s;
    if (old == OldFile::KeepAsBad)
        if (FileStatus s = keepAsBad(target.path); !s.ok()) return s;
    return temp.renameTo(target.path);
}

} // namespace base
