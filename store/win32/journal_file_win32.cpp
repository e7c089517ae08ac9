// Appending to a journal file on Windows: LockFileEx for the lock,
// FlushFileBuffers for the disk.
#include <algorithm>

#include <windows.h>

#include "base/text_win32.h"
#include "store/journal_file.h"
#include "store/journal_steps.h"

namespace store {

namespace {

// Closes the handle on every return. A failed CreateFileW gives INVALID_HANDLE_VALUE, which is
// never closed.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

JournalFailure failure(JournalError error, const std::string& path, DWORD code) {
    return {error, path, base::systemErrorText(code)};
}

bool seekTo(HANDLE file, LONGLONG at) {
    LARGE_INTEGER position;
    position.QuadPart = at;
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// A read that returns zero bytes before count is reached, at the end of the file, counts as a
// failure.
bool readAll(HANDLE file, char* into, DWORD count) {
    DWORD done = 0;
    while (done < count) {
        DWORD n = 0;
        if (!::ReadFile(file, into + done, count - done, &n, nullptr) || n == 0) return false;
        done += n;
    }
    return true;
}

// Writes in chunks of at most 1 MiB so that each count fits a DWORD. A write that reports zero
// bytes sets ERROR_WRITE_FAULT, so the caller's GetLastError still has a code to report.
bool writeAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        if (!::WriteFile(file, bytes.data() + done, chunk, &n, nullptr)) return false;
        if (n == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += n;
    }
    return true;
}

// The lock over the whole file, let go on every way out.
class WholeFileLock {
public:
    explicit WholeFileLock(HANDLE file) : file_(file) {
        OVERLAPPED at{};
        // Takes an exclusive lock from offset 0 over the largest length the call allows, with both
        // length halves at MAXDWORD. The call waits until other holders of the lock let go.
        locked_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at) != 0;
    }
    ~WholeFileLock() {
        if (!locked_) return;
        OVERLAPPED at{};
        ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &at);
    }
    WholeFileLock(const WholeFileLock&) = delete;
    WholeFileLock& operator=(const WholeFileLock&) = delete;
    bool locked() const { return locked_; }

private:
    HANDLE file_;
    bool locked_ = false;
};

}  // namespace

JournalFailure appendLine(const std::string& path, const LineMaker& makeLine, const AppendSeam& seam) {
    if (auto seamed = seamFailure(seam, AppendStep::Open, JournalError::OpenFailed, path)) return *seamed;
    // OPEN_ALWAYS creates the file on the first append. Read access is needed to read the tail.
    // The share flags let other readers and appenders open the file while the lock keeps their
    // appends in turn.
    Handle file(::CreateFileW(base::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return failure(JournalError::OpenFailed, path, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes, devices and directories are turned away before anything is locked or written.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {JournalError::NotRegularFile, path, {}};

    if (auto seamed = seamFailure(seam, AppendStep::Lock, JournalError::LockFailed, path)) return *seamed;
    // Declared after file, so it is destroyed first and the lock is let go before the handle
    // closes.
    const WholeFileLock lock(file.get());
    if (!lock.locked()) return failure(JournalError::LockFailed, path, ::GetLastError());

    // The size is read only under the lock, so another appender cannot grow the file between
    // reading the tail and writing.
    LARGE_INTEGER sizeNow{};
    if (!::GetFileSizeEx(file.get(), &sizeNow)) return failure(JournalError::OpenFailed, path, ::GetLastError());
    const LONGLONG size = sizeNow.QuadPart;
    const DWORD tailSize = static_cast<DWORD>(std::min<LONGLONG>(size, static_cast<LONGLONG>(TailBytes)));
    std::string tail(tailSize, '\0');
    if (tailSize > 0 && (!seekTo(file.get(), size - tailSize) || !readAll(file.get(), tail.data(), tailSize)))
        return failure(JournalError::Unreadable, path, ::GetLastError());
    // The second argument tells whether the tail is the whole file; a 10-byte file with a larger
    // TailBytes passes true.
    const std::string bytes = appendedBytes(std::move(tail), static_cast<LONGLONG>(tailSize) == size, makeLine);

    if (auto seamed = seamFailure(seam, AppendStep::Write, JournalError::WriteFailed, path)) return *seamed;
    if (!seekTo(file.get(), size) || !writeAll(file.get(), bytes)) {
        const DWORD code = ::GetLastError();
        // Cuts the file back to its size before the append, so a partial write leaves no torn
        // line. The code of the first failure is the one reported.
        if (seekTo(file.get(), size)) ::SetEndOfFile(file.get());
        return failure(JournalError::WriteFailed, path, code);
    }
    if (auto seamed = seamFailure(seam, AppendStep::Flush, JournalError::FlushFailed, path)) return *seamed;
    if (!::FlushFileBuffers(file.get())) return failure(JournalError::FlushFailed, path, ::GetLastError());
    return {};
}

}  // namespace store
