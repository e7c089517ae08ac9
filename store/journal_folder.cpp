// The parts of the journal files that are the same on every system: the
// folder, the whole-file read and what an append writes.
#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "store/journal_file.h"
#include "store/journal_steps.h"

namespace store {

JournalFailure makeFolder(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = pathOf(path);
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return {};
    return {JournalError::FolderNotMade, path, error ? error.message() : std::string("not a folder")};
}

JournalText readJournalFile(const std::string& path) {
    const base::FileContents read = base::readWholeFile(path);
    if (read.status.error == base::FileError::Missing) return {};
    if (!read.status.ok()) {
        std::error_code error;
        const bool regular = !std::filesystem::exists(pathOf(path), error) ||
                             std::filesystem::is_regular_file(pathOf(path), error);
        return {{regular ? JournalError::Unreadable : JournalError::NotRegularFile, path, read.status.systemText}, {}};
    }
    return {{}, read.text};
}

std::optional<JournalFailure> seamFailure(const AppendSeam& seam, AppendStep step, JournalError error,
                                          const std::string& path) {
    if (!seam) return std::nullopt;
    std::string text = seam(step);
    if (text.empty()) return std::nullopt;
    return JournalFailure{error, path, std::move(text)};
}

std::string appendedBytes(std::string tail, bool wholeFile, const LineMaker& makeLine) {
    const bool torn = !tail.empty() && tail.back() != '\n';
    // Whole lines only: cut after the last line break, and before the first
    // one when the tail starts inside a line.
    const std::size_t lastBreak = tail.rfind('\n');
    tail.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    if (!wholeFile) {
        const std::size_t firstBreak = tail.find('\n');
        tail.erase(0, firstBreak == std::string::npos ? tail.size() : firstBreak + 1);
    }
    std::string bytes = makeLine(tail);
    if (torn) bytes.insert(bytes.begin(), '\n');   // close the torn last line first
    bytes.push_back('\n');
    return bytes;
}

}  // namespace store
