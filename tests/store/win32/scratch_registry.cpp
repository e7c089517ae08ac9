/*
 * Gives each test a registry area of its own under HKEY_CURRENT_USER, named from the process id
 * and a process-wide counter. It opens user and machine subkeys with full access, and the
 * destructor closes both handles and deletes the whole tree.
 */
#include "scratch_registry.h"

#include <atomic>

namespace storetest {

namespace {

HKEY createKey(const std::wstring& path) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

ScratchRegistry::ScratchRegistry() {
    // Atomic so that registries built on different threads still get distinct paths.
    static std::atomic<unsigned> serial{0};
    path_ = L"Software\\VELDO\\QX530RM2ConfigTest\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
            std::to_wstring(serial++);
    user_ = createKey(path_ + L"\\user");
    machine_ = createKey(path_ + L"\\machine");
}

ScratchRegistry::~ScratchRegistry() {
    if (user_) (void)::RegCloseKey(user_);
    if (machine_) (void)::RegCloseKey(machine_);
    // A key left behind holds nothing another test reads: each has its own.
    (void)::RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
}

} // namespace storetest
