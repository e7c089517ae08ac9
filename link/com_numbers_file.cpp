/*
 * Loads and saves the com-numbers file in the configuration folder, and turns each filesystem
 * outcome into a ComNumbersStatus whose reason is written for the user. parseComNumbers and
 * formatComNumbers do the text conversion, and the base file helpers do the reading, renaming and
 * atomic writing. Every failed load returns an empty map, so the caller always gets a usable map.
 */
#include "link/com_numbers_file.h"

#include <filesystem>

#include "base/atomic_file.h"

namespace fs = std::filesystem;

std::string comNumbersPath(const std::string& configDir) { return (fs::path(configDir) / "com-numbers").string(); }

LoadedComNumbers loadComNumbers(const std::string& configDir) {
    const std::string path = comNumbersPath(configDir);
    // Nothing there (also when part of the folder path is a plain file) is a
    // first run, not a read failure.
    std::error_code ec;
    // With the error_code overload, symlink_status does not throw; an error or a missing path both
    // make exists false, and the load returns an empty map. A dangling link is not followed, so it
    // counts as present and goes on to the read.
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const base::FileContents contents = base::readWholeFile(path);
    // Checked again because the file may vanish between the existence check and the read.
    if (contents.status.error == base::FileError::Missing) return {};
    if (!contents.status.ok())
        return {{}, {ComNumbersError::Unreadable, contents.status.reason + "; COM numbers start afresh"}};
    // On success the status is left at its default, which is ok().
    if (auto numbers = parseComNumbers(contents.text)) return {std::move(*numbers), {}};

    // A file that does not parse is moved aside before returning, so that a later save does not
    // overwrite the only copy.
    const base::FileStatus moved = base::keepAsBad(path);
    if (!moved.ok())
        return {{}, {ComNumbersError::DamagedInPlace, path + " cannot be read as COM numbers and could not be kept aside (" +
                                                          moved.reason + "); the COM numbers hold for this run only"}};
    return {{}, {ComNumbersError::Damaged, path + " cannot be read as COM numbers; kept as " + path +
                                               ".bad, COM numbers start afresh"}};
}

ComNumbersStatus saveComNumbers(const std::string& configDir, const ComNumbers& numbers) {
    std::error_code ec;
    // create_directories reports no error for a folder that already exists.
    fs::create_directories(configDir, ec);
    if (ec)
        return {ComNumbersError::NotSaved,
                "cannot create " + configDir + " (" + ec.message() + "); the COM numbers hold for this run only"};
    // Written through a temporary file and a rename, so a failed save leaves the previous file
    // whole.
    const base::FileStatus written = base::writeFileAtomically(comNumbersPath(configDir), formatComNumbers(numbers));
    if (!written.ok())
        return {ComNumbersError::NotSaved, written.reason + "; the COM numbers hold for this run only"};
    return {};
}
