#include "backends.h"

namespace storetest {

// On Linux the REGEDIT4 file is the program's store; there is no other.
std::vector<BackendKind> platformBackendKinds() { return {}; }

} // namespace storetest
