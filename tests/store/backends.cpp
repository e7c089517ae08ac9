/*
 * Lists the backends the store tests run against: first the REGEDIT4 file in its own fresh folder,
 * then the platform's.
 */
#include "backends.h"

#include "store/regfile_backend.h"
#include "temp_folder.h"

namespace storetest {

namespace {

class RegFileUnderTest final : public StoreUnderTest {
public:
    store::SettingsBackend& backend() override { return backend_; }

private:
    // Declared before backend_, so the folder exists when the backend is built from its path.
    TempFolder folder_;
    store::RegFileBackend backend_{folder_ / "VELDO/QX530RM2Config"};
};

} // namespace

std::vector<BackendKind> backendKinds() {
    std::vector<BackendKind> kinds{{"RegFile", [] { return std::make_unique<RegFileUnderTest>(); }}};
    for (BackendKind& kind : platformBackendKinds()) kinds.push_back(std::move(kind));
    return kinds;
}

} // namespace storetest
