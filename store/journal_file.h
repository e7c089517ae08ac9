#pragma once
// The files of JSON Lines the program collects into (the records the
// controllers handed over, the log of the auto tests): one line appended at a
// time under an exclusive lock and flushed to the disk before the append
// returns, so that several programs appending at once never tear or mix a
// line, and what an append reported kept survives a crash. Nothing here ever
// rewrites or deletes a line. No Qt here.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace store {

enum class JournalError {
    None,
    FolderNotMade,    // the folder (path) could not be created
    NotRegularFile,   // the path is a device, a pipe or a folder: never written to
    OpenFailed,       // the file could not be opened or created
    LockFailed,       // the lock could not be taken
    WriteFailed,      // the line could not be written (a full disk): nothing of it stays
    FlushFailed,      // the line could not be flushed to the disk: it may be lost
    Unreadable,       // reading: the file is there but could not be read
};

// Why a journal file could not be used, kept as a value: the kind, the file
// or folder, and the system's own words. The words for people live above
// (i18n/journal_failures.h).
struct JournalFailure {
    JournalError error = JournalError::None;
    std::string path;
    std::string systemText;

    bool failed() const { return error != JournalError::None; }
};

// The steps of one append, in order.
enum class AppendStep { Open, Lock, Write, Flush };

// A test's hand in an append, called before each step: a non-empty text makes
// that step fail with it as the system's words. Empty: every step runs.
using AppendSeam = std::function<std::string(AppendStep)>;

// The last complete lines of the file (at most TailBytes of them, cut at a
// line start), read under the lock: the caller builds its line from them.
inline constexpr std::size_t TailBytes = std::size_t{64} * 1024;
using LineMaker = std::function<std::string(std::string_view tail)>;

// Appends the line makeLine returns (no line break in it) and a line break to
// the file at path, creating it when missing. Under the lock: a last line
// left without its line break by a crash is closed first, so that it stays a
// line of its own and never runs into this one. A write that fails takes
// back what it wrote. The file is flushed to the disk (a new file's folder
// too) before the lock is let go.
JournalFailure appendLine(const std::string& path, const LineMaker& makeLine, const AppendSeam& seam = {});

// Creates the folder and those above it.
JournalFailure makeFolder(const std::string& path);

struct JournalText {
    JournalFailure failure;
    std::string text;   // the whole file; empty when it is missing
};
// The whole file, refusing anything but a regular file. A missing file reads
// as empty.
JournalText readJournalFile(const std::string& path);

// A UTF-8 path as the system's path, on every system.
inline std::filesystem::path pathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace store
