/*
 * Adds the registry as a backend kind for the shared tests, each made store using a scratch
 * registry's user and machine roots.
 */
#include "backends.h"

#include "scratch_registry.h"
#include "store/win32/registry_backend.h"

namespace storetest {

namespace {

class RegistryUnderTest final : public StoreUnderTest {
public:
    store::SettingsBackend& backend() override { return backend_; }

private:
    ScratchRegistry scratch_;
    // scratch_ is declared first, so it is built before backend_ takes its roots and destroyed
    // after backend_.
    store::RegistryBackend backend_{scratch_.user(), scratch_.machine()};
};

} // namespace

std::vector<BackendKind> platformBackendKinds() {
    return {{"Registry", [] { return std::make_unique<RegistryUnderTest>(); }}};
}

} // namespace storetest
