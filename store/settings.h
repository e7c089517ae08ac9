#pragma once
// The program's five stored settings: one table of name, type and default,
// the struct they load into, the load and the three saves, written once
// against the backend interface.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/line_settings.h"
#include "store/settings_backend.h"

namespace store {

struct StoredSettings {
    StoredSettings();   // every value at its default (the table below)

    int32_t scanCommNo;          // COM number of the last find; 0: none
    std::string scanBaudRate;    // line-settings text used with scanCommNo
    int32_t scanBaudRateNo;      // its index 0..11
    std::string scanCardID;      // the test card ID as typed
    std::string languageFlag;    // the stored language text, kept as read

    // 0 English, 1 simplified, 2 traditional Chinese, from languageFlag.
    int languageNo() const;

    bool operator==(const StoredSettings&) const = default;
};

struct IntegerSetting {
    std::string_view name;
    int32_t StoredSettings::*field;
    int32_t defaultValue;
};
struct TextSetting {
    std::string_view name;
    std::string StoredSettings::*field;
    std::string_view defaultValue;
};
using Setting = std::variant<IntegerSetting, TextSetting>;

// In the order the load reads them: a failed read stops the load there, so
// the order decides which values survive a damaged store.
enum class SettingId { ScanCommNo, ScanBaudRate, ScanBaudRateNo, ScanCardID, LanguageFlag };
inline constexpr std::array<Setting, 5> SettingsTable = {
    IntegerSetting{"ScanCommNo", &StoredSettings::scanCommNo, 0},
    TextSetting{"ScanBaudRate", &StoredSettings::scanBaudRate, LineSettings[DefaultLineSettingIndex]},
    IntegerSetting{"ScanBaudRateNo", &StoredSettings::scanBaudRateNo, DefaultLineSettingIndex},
    TextSetting{"ScanCardID", &StoredSettings::scanCardID, "00000000"},
    TextSetting{"LanguageFlag", &StoredSettings::languageFlag, "English"},
};

// The languages by number, as stored in LanguageFlag.
inline constexpr std::array<std::string_view, 3> LanguageFlags = {"English", "ChineseGB", "ChineseBIG5"};
// Exact, case-sensitive match on the whole text; any other text is 0 (English).
int languageNumber(std::string_view flag);

struct LoadResult {
    StoredSettings settings;
    // Why the load stopped early (the key could not be opened, or a value
    // could not be read); nothing when every stored value was read.
    std::optional<StoreFailure> stoppedBy;
};

// Defaults first; then, when the key opens, each value of the table in order:
// a missing value keeps its default, a value that cannot be read (another
// type, say) stops the load and it and every later value keep their
// defaults. Nothing is created or written. A line-setting index outside 0..11
// then takes the index of the stored line-settings text when that is one of
// the twelve, and otherwise both take the default setting.
LoadResult loadSettings(SettingsBackend& backend);

// Each save opens the key (creating it when missing), writes its values in
// order and commits, so every other stored value is kept. The first failure
// ends the save and is returned.
Status saveScanSettings(SettingsBackend& backend, const StoredSettings& settings);   // ScanCommNo, ScanBaudRateNo, ScanBaudRate
Status saveCardID(SettingsBackend& backend, const StoredSettings& settings);
Status saveLanguage(SettingsBackend& backend, const StoredSettings& settings);

} // namespace store
