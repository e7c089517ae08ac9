#pragma once
// The settings backends the store tests run against: each makes a fresh,
// empty store for one test and removes it afterwards. Every rule test is a
// table run once per backend.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/settings_backend.h"

namespace storetest {

class StoreUnderTest {
public:
    virtual ~StoreUnderTest() = default;
    virtual store::SettingsBackend& backend() = 0;
};

struct BackendKind {
    std::string name;   // a test name part: letters and digits only
    std::function<std::unique_ptr<StoreUnderTest>()> make;
};

// The REGEDIT4 file in a fresh folder, then those of platformBackendKinds().
std::vector<BackendKind> backendKinds();

// The backends only this platform has (the registry on Windows); one file
// per platform.
std::vector<BackendKind> platformBackendKinds();

} // namespace storetest
