/*
 * Gives the program's settings a RegFileBackend over the configuration folder.
 */
#include "store/program_backend.h"

#include "store/regfile_backend.h"

namespace store {

std::unique_ptr<SettingsBackend> programSettingsBackend(const std::string& configFolder) {
    return std::make_unique<RegFileBackend>(configFolder);
}

} // namespace store
