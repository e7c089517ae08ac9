#pragma once
// The settings backend where there is no registry: settings.reg, a REGEDIT4
// text file in a folder, holding the program's key. A commit replaces the
// whole file atomically (atomic_file.h).
#include <string>
#include <string_view>

#include "store/settings_backend.h"

namespace store {

// The key every value of the program lives under in settings.reg.
inline constexpr std::string_view RegFileProgramKey = "HKEY_LOCAL_MACHINE\\Software\\VELDO\\QX530RM2Config";
inline constexpr std::string_view RegFileName = "settings.reg";

class RegFileBackend final : public SettingsBackend {
public:
    explicit RegFileBackend(std::string folder) : folder_(std::move(folder)) {}

    // Fails when the file is missing, cannot be read or parsed, or lacks the key.
    Result<std::unique_ptr<SettingsKey>> open() override;
    // Creates the folder when needed. A missing or unparsable file, or one
    // without the key, gives an empty key; an unparsable file is kept as
    // settings.reg.bad by the first commit. Fails when the folder cannot be
    // made or the file exists but cannot be read.
    Result<std::unique_ptr<SettingsKey>> openOrCreate() override;

    std::string filePath() const;

private:
    std::string folder_;
};

} // namespace store
