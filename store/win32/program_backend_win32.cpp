/*
 * On Windows the settings always live in the registry; the config folder is ignored.
 */
#include "store/program_backend.h"

#include "store/win32/registry_backend.h"

namespace store {

std::unique_ptr<SettingsBackend> programSettingsBackend(const std::string& /*configFolder*/) {
    return std::make_unique<RegistryBackend>();
}

} // namespace store
