#include "app/session.h"

#include <utility>

#include "app/beep.h"
#include "base/config_directory.h"
#include "base/line_settings.h"
#include "ports/port_resolver.h"
#include "store/program_backend.h"

namespace {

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

ops::Place Session::storedPlace() const {
    return ops::Place{settings_.scanCommNo, settings_.scanBaudRate, settings_.scanBaudRateNo};
}

void Session::loadSettings() {
    // Why a load stopped early changes nothing: the values not read keep
    // their defaults, as on a first start.
    settings_ = store::loadSettings(*backend()).settings;
    languageNo_ = settings_.languageNo();
}

// The saves' results are dropped: no failure of the store is ever shown to
// the user.
void Session::storePlace(const ops::Place& place) {
    settings_.scanCommNo = place.comNo;
    settings_.scanBaudRate = place.lineSetting;
    settings_.scanBaudRateNo = place.lineIndex;
    (void)store::saveScanSettings(*backend(), settings_);
}

void Session::setCardId(const std::string& cardId) {
    settings_.scanCardID = cardId;
    (void)store::saveCardID(*backend(), settings_);
}

void Session::selectLanguage(int number) {
    languageNo_ = number;
    settings_.languageFlag = std::string(store::LanguageFlags[std::size_t(number)]);
    (void)store::saveLanguage(*backend(), settings_);
}

void Session::useLineSetting(int index) {
    // The place found and the place remembered stay one.
    settings_.scanBaudRateNo = index;
    settings_.scanBaudRate = LineSettings[index];
    if (controller_) controller_->place = storedPlace();
}

void Session::Beep(int frequencyHz, int durationMs) const {
    if (tones_) tones_(frequencyHz, durationMs);
}

void Session::setToneSink(ToneSink sink) { tones_ = sink ? std::move(sink) : ToneSink(&::Beep); }
