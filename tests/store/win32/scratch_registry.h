#pragma once
// A fresh key under HKEY_CURRENT_USER\Software\VELDO\QX530RM2ConfigTest for one
// test, with two subkeys that stand in for HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE; removed with everything in it.
#include <string>

#include <windows.h>

namespace storetest {

class ScratchRegistry {
public:
    ScratchRegistry();
    ~ScratchRegistry();
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    bool ok() const { return user_ && machine_; }
    HKEY user() const { return user_; }
    HKEY machine() const { return machine_; }

private:
    std::wstring path_;
    HKEY user_ = nullptr;
    HKEY machine_ = nullptr;
};

} // namespace storetest
