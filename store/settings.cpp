/*
 * Loads and saves the stored settings by walking one table of named fields, so one piece of code
 * serves every value and every backend. Each table entry carries a member pointer, and std::visit
 * sends it down the integer path or the text path. The load reads the entries in order into a
 * StoredSettings that starts at its defaults. Each save opens or creates the key, writes the
 * chosen entries and commits. After a load, the line-setting index is made consistent with its
 * text.
 */
#include "store/settings.h"

#include <initializer_list>
#include <memory>

#include "base/line_settings.h"

namespace store {

namespace {

// Merges several lambdas into one visitor, so that a std::visit can give each Setting alternative
// its own branch.
template <typename... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F>
Overloaded(F...) -> Overloaded<F...>;

void setDefault(StoredSettings& settings, const Setting& setting) {
    std::visit(Overloaded{[&](const IntegerSetting& s) { settings.*s.field = s.defaultValue; },
                          [&](const TextSetting& s) { settings.*s.field = std::string(s.defaultValue); }},
               setting);
}

std::string_view nameOf(const Setting& setting) {
    return std::visit([](const auto& s) { return s.name; }, setting);
}

// Reads one value into the settings; the failure when it cannot be read.
std::optional<StoreFailure> readInto(const SettingsKey& key, StoredSettings& settings, const Setting& setting) {
    return std::visit(Overloaded{[&](const IntegerSetting& s) -> std::optional<StoreFailure> {
                                     Result<int32_t> read = key.readInteger(s.name);
                                     if (!read) return read.failure();
                                     settings.*s.field = read.value();
                                     return std::nullopt;
                                 },
                                 [&](const TextSetting& s) -> std::optional<StoreFailure> {
                                     Result<std::string> read = key.readString(s.name);
                                     if (!read) return read.failure();
                                     settings.*s.field = std::move(read).value();
                                     return std::nullopt;
                                 }},
                      setting);
}

// Indexes the table by the enum's value, so the enum and the table must list the settings in the
// same order. The checks below catch a mismatch at compile time.
constexpr const Setting& setting(SettingId id) { return SettingsTable[std::size_t(id)]; }

static_assert(std::get<IntegerSetting>(setting(SettingId::ScanCommNo)).name == "ScanCommNo");
static_assert(std::get<TextSetting>(setting(SettingId::ScanBaudRate)).name == "ScanBaudRate");
static_assert(std::get<IntegerSetting>(setting(SettingId::ScanBaudRateNo)).name == "ScanBaudRateNo");
static_assert(std::get<TextSetting>(setting(SettingId::ScanCardID)).name == "ScanCardID");
static_assert(std::get<TextSetting>(setting(SettingId::LanguageFlag)).name == "LanguageFlag");

Status writeFrom(SettingsKey& key, const StoredSettings& settings, const Setting& setting) {
    return std::visit(Overloaded{[&](const IntegerSetting& s) { return key.writeInteger(s.name, settings.*s.field); },
                                 [&](const TextSetting& s) { return key.writeString(s.name, settings.*s.field); }},
                      setting);
}

// Stops at the first failed write and then skips the commit. With a backend that holds its writes
// until commit, nothing of that save is stored; on the registry, the writes already made stay.
Status save(SettingsBackend& backend, const StoredSettings& settings, std::initializer_list<SettingId> ids) {
    Result<std::unique_ptr<SettingsKey>> key = backend.openOrCreate();
    if (!key) return key.failure();
    for (SettingId id : ids)
        if (Status written = writeFrom(*key.value(), settings, setting(id)); !written) return written;
    return key.value()->commit();
}

// Every user of the index expects one of the twelve settings: the list
// selection, the locked scan and the module baud rate change. The stored
// text is the one the port opens with, so when it is one of the twelve its
// index is the one to trust.
void repairLineSettingIndex(StoredSettings& settings) {
    // An index already in range is kept, even when the text names another setting. For an index of
    // 15 with a text that is the fourth of the twelve, the index becomes 3. With a text that is
    // not among the twelve, both the index and the text go back to the default.
    if (settings.scanBaudRateNo >= 0 && settings.scanBaudRateNo < LineSettingsCount) return;
    const int index = lineSettingIndex(settings.scanBaudRate);
    if (index >= 0) {
        settings.scanBaudRateNo = index;
    } else {
        settings.scanBaudRateNo = DefaultLineSettingIndex;
        settings.scanBaudRate = LineSettings[DefaultLineSettingIndex];
    }
}

} // namespace

// Fills every field from the table, so no field is left uninitialized and each default is written
// in one place only.
StoredSettings::StoredSettings() {
    for (const Setting& s : SettingsTable) setDefault(*this, s);
}

int StoredSettings::languageNo() const { return languageNumber(languageFlag); }

int languageNumber(std::string_view flag) {
    // Starts at 1 because 0 is also the answer when nothing matches, so "English" and any unknown
    // text both give 0.
    for (std::size_t i = 1; i < LanguageFlags.size(); ++i)
        if (flag == LanguageFlags[i]) return int(i);
    return 0;
}

LoadResult loadSettings(SettingsBackend& backend) {
    LoadResult result;
    Result<std::unique_ptr<SettingsKey>> key = backend.open();
    if (!key) {
        result.stoppedBy = key.failure();
    } else {
        for (const Setting& s : SettingsTable) {
            if (!key.value()->valueExists(nameOf(s))) continue;   // keeps its default
            if (auto failure = readInto(*key.value(), result.settings, s)) {
                result.stoppedBy = std::move(failure);
                break;
            }
        }
    }
    // Runs even when the key could not be opened or a read stopped the load, so the index is
    // checked whatever happened.
    repairLineSettingIndex(result.settings);
    return result;
}

Status saveScanSettings(SettingsBackend& backend, const StoredSettings& settings) {
    return save(backend, settings, {SettingId::ScanCommNo, SettingId::ScanBaudRateNo, SettingId::ScanBaudRate});
}

Status saveCardID(SettingsBackend& backend, const StoredSettings& settings) {
    return save(backend, settings, {SettingId::ScanCardID});
}

Status saveLanguage(SettingsBackend& backend, const StoredSettings& settings) {
    return save(backend, settings, {SettingId::LanguageFlag});
}

} // namespace store
