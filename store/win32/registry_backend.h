#pragma once
// The settings backend on Windows: the program's key in the registry,
// Software\VELDO\QX530RM2Config under HKEY_CURRENT_USER. While the user has no
// such key, the load reads the same key under HKEY_LOCAL_MACHINE, where an
// earlier installation kept its values; nothing is ever written there.
#include <memory>
#include <string>

#include <windows.h>

#include "store/settings_backend.h"

namespace store {

inline constexpr wchar_t RegistryProgramKey[] = L"Software\\VELDO\\QX530RM2Config";

class RegistryBackend final : public SettingsBackend {
public:
    // The roots are HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; tests bring
    // scratch keys of their own in their place.
    explicit RegistryBackend(HKEY userRoot = HKEY_CURRENT_USER, HKEY machineRoot = HKEY_LOCAL_MACHINE,
                             std::wstring keyPath = RegistryProgramKey);

    // The user's key; while it does not exist, the machine's key, read-only.
    // KeyMissing when neither exists.
    Result<std::unique_ptr<SettingsKey>> open() override;
    // The user's key, created when missing. A key created here starts with
    // the values of the machine's key, so that a first save of one value does
    // not hide the others an earlier installation kept there.
    Result<std::unique_ptr<SettingsKey>> openOrCreate() override;

private:
    HKEY userRoot_;
    HKEY machineRoot_;
    std::wstring keyPath_;
};

} // namespace store
