#pragma once
// The stored settings of the window, in the shared values of globals.h, kept
// in settings.reg in the configuration folder (store/settings.h holds the
// rules; this file only moves the values between the two).
#include <string>

// The load at start-up: every stored setting into the shared values, with
// LanguageNo derived from LanguageFlag.
void loadSettings(const std::string& folder);
// The three saves from the shared values; each keeps every other stored
// value. Failures are silent: a store that cannot be written is never shown.
void saveScanSettings(const std::string& folder);
void saveCardID(const std::string& folder);
void saveLanguage(const std::string& folder);
