/*
 * Keeps settings in a REGEDIT4 file. open and openOrCreate read the whole file, parse it and find
 * the program's key by case-insensitive path. RegFileKey then holds the whole parsed file and the
 * index of that key, reads and changes values in memory, and has commit serialize the whole file
 * and write it atomically. Every other key in the file is carried along unchanged. When the file
 * is missing or does not parse, openOrCreate starts from an empty file; in the unparsable case the
 * first commit keeps the old file aside.
 */
#include "store/regfile_backend.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "base/atomic_file.h"
#include "store/regedit4.h"

namespace store {

namespace {

namespace reg = regedit4;

// Wraps a value name in single quotes for failure messages.
std::string quoted(std::string_view name) {
    std::string out(1, '\'');
    out.append(name).push_back('\'');
    return out;
}

// The program's key inside a parsed settings.reg; writes change the parsed
// file, commit() writes it back whole.
class RegFileKey final : public SettingsKey {
public:
    RegFileKey(std::string path, reg::File file, std::size_t key, bool keepOldAsBad)
        : path_(std::move(path)), file_(std::move(file)), key_(key), keepOldAsBad_(keepOldAsBad) {}

    bool valueExists(std::string_view name) const override { return find(name) != nullptr; }

    Result<int32_t> readInteger(std::string_view name) const override {
        const reg::Value* value = find(name);
        if (!value) return missing(name);
        if (value->type != reg::ValueType::Dword)
            return StoreFailure{StoreError::WrongType, quoted(name) + " holds a text, not an integer"};
        // The stored dword is read as signed: 0xFFFFFFFF gives -1.
        return static_cast<int32_t>(value->dword);
    }

    Result<std::string> readString(std::string_view name) const override {
        const reg::Value* value = find(name);
        if (!value) return missing(name);
        if (value->type != reg::ValueType::Sz)
            return StoreFailure{StoreError::WrongType, quoted(name) + " holds an integer, not a text"};
        return value->text;
    }

    Status writeInteger(std::string_view name, int32_t number) override {
        reg::Value& value = slot(name);
        value.type = reg::ValueType::Dword;
        // The reverse of readInteger: -1 is stored as 0xFFFFFFFF and written as dword:ffffffff.
        value.dword = static_cast<uint32_t>(number);
        // Clears the unused text so the value equals what parse gives for the same line.
        value.text.clear();
        return Done{};
    }

    Status writeString(std::string_view name, std::string_view text) override {
        // A stored text ends at its first NUL. Line breaks are kept as they
        // are: the parser takes a quoted text across lines.
        text = text.substr(0, text.find('\0'));
        reg::Value& value = slot(name);
        value.type = reg::ValueType::Sz;
        value.dword = 0;
        value.text = std::string(text);
        return Done{};
    }

    Status commit() override {
        // The whole file is written, so every other key and value goes back to the disk as parsed.
        const base::FileStatus written = base::writeFileAtomically(path_, reg::serialize(file_),
                                                             keepOldAsBad_ ? base::OldFile::KeepAsBad : base::OldFile::Drop);
        if (!written.ok()) return StoreFailure{StoreError::Unwritable, written.reason};
        // After a successful write the file on disk is one this object wrote, so later commits no
        // longer keep it aside. A failed commit leaves the flag set for a retry.
        keepOldAsBad_ = false;
        return Done{};
    }

private:
    static StoreFailure missing(std::string_view name) {
        return {StoreError::ValueMissing, "no value " + quoted(name)};
    }

    const reg::Value* find(std::string_view name) const {
        // key_ stays valid because no key is ever added to or removed from file_ after
        // construction.
        for (const reg::Value& value : file_[key_].values)
            if (reg::sameName(value.name, name)) return &value;
        return nullptr;
    }

    reg::Value& slot(std::string_view name) {
        for (reg::Value& value : file_[key_].values)
            if (reg::sameName(value.name, name)) return value;
        // A new name goes at the end of the key's values, and serialize writes it there.
        reg::Value& added = file_[key_].values.emplace_back();
        added.name = std::string(name);
        return added;
    }

    std::string path_;
    reg::File file_;
    std::size_t key_;
    bool keepOldAsBad_;
};

// Index of the program's key in the file, or file.size().
std::size_t programKey(const reg::File& file) {
    // Takes the first key that matches; parse merges repeated keys, so a parsed file holds at most
    // one match.
    for (std::size_t i = 0; i < file.size(); ++i)
        if (reg::sameName(file[i].path, RegFileProgramKey)) return i;
    return file.size();
}

} // namespace

std::string RegFileBackend::filePath() const { return folder_ + "/" + std::string(RegFileName); }

Result<std::unique_ptr<SettingsKey>> RegFileBackend::open() {
    const std::string path = filePath();
    base::FileContents read = base::readWholeFile(path);
    // A missing file is reported as a missing key, apart from a file that exists but cannot be
    // read.
    if (read.status.error == base::FileError::Missing) return StoreFailure{StoreError::KeyMissing, read.status.reason};
    if (!read.status.ok()) return StoreFailure{StoreError::Unreadable, read.status.reason};
    auto parsed = reg::parse(read.text);
    // Unlike openOrCreate, text that does not parse is an error here and is never replaced.
    if (!parsed) return StoreFailure{StoreError::Unreadable, "not a REGEDIT4 file: " + path};
    const std::size_t key = programKey(*parsed);
    if (key == parsed->size())
        return StoreFailure{StoreError::KeyMissing, "no [" + std::string(RegFileProgramKey) + "] in " + path};
    return std::unique_ptr<SettingsKey>(std::make_unique<RegFileKey>(path, std::move(*parsed), key, false));
}

Result<std::unique_ptr<SettingsKey>> RegFileBackend::openOrCreate() {
    std::error_code ec;
    // The error_code overloads report instead of throwing. The is_directory check also catches a
    // path that exists as something other than a folder.
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_, ec))
        return StoreFailure{StoreError::Unreadable, "cannot make the folder " + folder_ +
                                                        (ec ? ": " + ec.message() : std::string())};
    const std::string path = filePath();
    base::FileContents read = base::readWholeFile(path);
    reg::File file;
    bool keepOldAsBad = false;
    switch (read.status.error) {
    case base::FileError::None:
        if (auto parsed = reg::parse(read.text)) file = std::move(*parsed);
        else keepOldAsBad = true;
        break;
    case base::FileError::Missing:
        break;
    // Any other read error fails, so a file that could not be read is never overwritten.
    default:
        return StoreFailure{StoreError::Unreadable, read.status.reason};
    }
    std::size_t key = programKey(file);
    // key equals file.size() before the push_back, so it indexes the key that is added.
    if (key == file.size()) file.push_back(reg::Key{std::string(RegFileProgramKey), {}});
    return std::unique_ptr<SettingsKey>(std::make_unique<RegFileKey>(path, std::move(file), key, keepOldAsBad));
}

} // namespace store
