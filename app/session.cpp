#include "app/session.h"

#include <utility>

#include "app/beep.h"
#include "base/config_directory.h"
#include "base/line_settings.h"
#include "ports/port_resolver.h"
#include "store/program_backend.h"
#include "store/settings.h"

namespace {

store::StoredSettings storedFrom(const Session& session) {
    store::StoredSettings settings;
    settings.scanCommNo = session.ScanCommNo;
    settings.scanBaudRate = session.ScanBaudRate;
    settings.scanBaudRateNo = session.ScanBaudRateNo;
    settings.scanCardID = session.ScanCardID;
    settings.languageFlag = session.LanguageFlag;
    return settings;
}

// The folder is looked up at each load and save, as the program always has.
std::unique_ptr<store::SettingsBackend> backend() { return store::programSettingsBackend(configDirectory()); }

} // namespace

Session::Session(LinkClock& clock) : link_(clock), tones_(&::Beep) {
    // COM numbers resolved in the program's configuration folder, looked up
    // at each open as the settings are at each load.
    link_.setOpener([](int comNo, const std::string& lineSetting, const OpenWait& wait) {
        return PortResolver(configDirectory()).open(comNo, lineSetting, wait);
    });
}

void Session::loadSettings() {
    // Why a load stopped early changes nothing: the values not read keep
    // their defaults, as on a first start.
    const store::StoredSettings settings = store::loadSettings(*backend()).settings;
    ScanCommNo = settings.scanCommNo;
    ScanBaudRate = settings.scanBaudRate;
    ScanBaudRateNo = settings.scanBaudRateNo;
    ScanCardID = settings.scanCardID;
    LanguageFlag = settings.languageFlag;
    LanguageNo = settings.languageNo();
}

// The saves' results are dropped: no failure of the store is ever shown to
// the user.
void Session::SaveScanSettings() const { (void)store::saveScanSettings(*backend(), storedFrom(*this)); }

void Session::SaveCardID() const { (void)store::saveCardID(*backend(), storedFrom(*this)); }

void Session::SaveLanguage() const { (void)store::saveLanguage(*backend(), storedFrom(*this)); }

void Session::selectLanguage(int number) {
    LanguageNo = number;
    LanguageFlag = std::string(store::LanguageFlags[std::size_t(number)]);
    SaveLanguage();
}

void Session::useLineSetting(int index) {
    ScanBaudRateNo = index;
    ScanBaudRate = LineSettings[index];
}

void Session::Beep(int frequencyHz, int durationMs) const {
    if (tones_) tones_(frequencyHz, durationMs);
}

void Session::setToneSink(ToneSink sink) { tones_ = sink ? std::move(sink) : ToneSink(&::Beep); }
