#pragma once
// Where this platform keeps the program's settings: the REGEDIT4 file
// settings.reg in the configuration folder on Linux, the registry on
// Windows. One file per platform implements it.
#include <memory>
#include <string>

#include "store/settings_backend.h"

namespace store {

// The backend of the program's settings. configFolder is where settings.reg
// lives on a platform that keeps a file; a registry ignores it.
std::unique_ptr<SettingsBackend> programSettingsBackend(const std::string& configFolder);

} // namespace store
