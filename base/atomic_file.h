#pragma once
// Whole-file reads and writes for the small files the program keeps: a write
// replaces the file in one step, so a reader sees the old file or the new
// one, never a mix. No Qt here.
#include <string>
#include <string_view>

namespace base {

enum class FileError {
    None,
    Missing,       // read: nothing at the path
    Unreadable,    // read: reading it failed
    NotAFile,      // something other than a regular file stands at the path (a folder, a device, a pipe)
    TempFile,      // write: the temporary file beside the target could not be created
    Write,         // write: writing, flushing or closing the temporary file failed
    KeepAside,     // the old file could not be renamed to NAME.bad
    Replace,       // write: the temporary file could not be renamed over the target
};

// The outcome of a file operation: the kind of failure, a text naming the
// file and the system's reason (empty when it worked), and the system's
// reason alone as the system gave it (empty when it gave none), for callers
// that put the failure in words of their own.
struct FileStatus {
    FileError error = FileError::None;
    std::string reason;
    std::string systemText;
    bool ok() const { return error == FileError::None; }
};

struct FileContents {
    FileStatus status;
    std::string text;   // the whole file, when status.ok()
};

FileContents readWholeFile(const std::string& path);

// What happens to the file being replaced.
enum class OldFile {
    Drop,        // replaced, gone
    KeepAsBad,   // renamed to NAME.bad first (it could not be parsed); a missing one is no failure
};

// Writes the text to a temporary file beside path, flushes it to the disk and
// renames it over path, then flushes the folder. A symbolic link at path is
// followed: the file it leads to is replaced and the link stays. The new file
// keeps the mode and owner of the one it replaces; a new file is the user's
// alone. Anything but a regular file at the end of the path is refused
// (NotAFile) and left alone. On any failure the temporary file is removed and
// path is as it was (with OldFile::KeepAsBad it may already have moved to
// NAME.bad when only the last rename failed).
FileStatus writeFileAtomically(const std::string& path, std::string_view text, OldFile old = OldFile::Drop);

// Renames path to NAME.bad, replacing an older NAME.bad. A missing path is no
// failure.
FileStatus keepAsBad(const std::string& path);

} // namespace base
