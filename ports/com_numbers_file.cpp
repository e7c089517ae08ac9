/*
 * Loads and saves com-numbers through base's whole-file read and atomic write, parsing and
 * formatting the text with com_numbering.
 */
#include "ports/com_numbers_file.h"

#include <filesystem>

#include "base/atomic_file.h"

namespace fs = std::filesystem;

std::string comNumbersPath(const std::string& configDir) { return (fs::path(configDir) / "com-numbers").string(); }

LoadedComNumbers loadComNumbers(const std::string& configDir) {
    const std::string path = comNumbersPath(configDir);
    // Nothing there (also when part of the folder path is a plain file) is a
    // first run, not a read failure.
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link passes this check and the read
    // below decides.
    if (!fs::exists(fs::symlink_status(path, ec))) return {};
    const base::FileContents contents = base::readWholeFile(path);
    // A Missing result from the read itself is also treated as a first run.
    if (contents.status.error == base::FileError::Missing) return {};
    if (!contents.status.ok())
        return {{}, fileProblem(ConfigFileError::ComNumbersUnreadable, path, contents.status.systemText)};
    if (auto numbers = parseComNumbers(contents.text)) return {std::move(*numbers), {}};

    // The file is moved aside before any save can overwrite it. If the move fails, the file stays
    // where it is and ComPortMap stops writing to it.
    const base::FileStatus moved = base::keepAsBad(path);
    if (!moved.ok()) return {{}, fileProblem(ConfigFileError::ComNumbersDamagedInPlace, path, moved.systemText)};
    ComNumbersStatus damaged = fileProblem(ConfigFileError::ComNumbersDamaged, path, {});
    damaged.keptAs = path + ".bad";
    return {{}, damaged};
}

ComNumbersStatus saveComNumbers(const std::string& configDir, const ComNumbers& numbers) {
    std::error_code ec;
    // An error here, such as a plain file standing in the folder's place, is reported with the
    // folder's path rather than the file's.
    fs::create_directories(configDir, ec);
    if (ec) return fileProblem(ConfigFileError::ComNumbersNotSaved, configDir, ec.message());
    const std::string path = comNumbersPath(configDir);
    const base::FileStatus written = base::writeFileAtomically(path, formatComNumbers(numbers));
    if (!written.ok()) return fileProblem(ConfigFileError::ComNumbersNotSaved, path, written.systemText);
    return {};
}
