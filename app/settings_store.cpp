#include "app/settings_store.h"

#include "app/globals.h"
#include "store/program_backend.h"
#include "store/settings.h"

namespace {

store::StoredSettings fromGlobals() {
    store::StoredSettings settings;
    settings.scanCommNo = ScanCommNo;
    settings.scanBaudRate = ScanBaudRate;
    settings.scanBaudRateNo = ScanBaudRateNo;
    settings.scanCardID = ScanCardID;
    settings.languageFlag = LanguageFlag;
    return settings;
}

} // namespace

void loadSettings(const std::string& folder) {
    const auto backend = store::programSettingsBackend(folder);
    // Why a load stopped early changes nothing: the values not read keep
    // their defaults, as on a first start.
    const store::StoredSettings settings = store::loadSettings(*backend).settings;
    ScanCommNo = settings.scanCommNo;
    ScanBaudRate = settings.scanBaudRate;
    ScanBaudRateNo = settings.scanBaudRateNo;
    ScanCardID = settings.scanCardID;
    LanguageFlag = settings.languageFlag;
    LanguageNo = settings.languageNo();
}

// The saves' results are dropped: no failure of the store is ever shown to
// the user, and the values in memory stay as they are.
void saveScanSettings(const std::string& folder) {
    const auto backend = store::programSettingsBackend(folder);
    (void)store::saveScanSettings(*backend, fromGlobals());
}

void saveCardID(const std::string& folder) {
    const auto backend = store::programSettingsBackend(folder);
    (void)store::saveCardID(*backend, fromGlobals());
}

void saveLanguage(const std::string& folder) {
    const auto backend = store::programSettingsBackend(folder);
    (void)store::saveLanguage(*backend, fromGlobals());
}
