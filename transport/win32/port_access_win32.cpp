#include "transport/port_access.h"

#include <windows.h>

#include "base/text_win32.h"
#include "transport/win32/port_claim_win32.h"
#include "transport/win32/serial_port_win32.h"

// Windows has no device groups and does not say who holds a port: the
// program's own claim, then a trial open closed at once, tell whether the
// port can be had now.
LinkFailure checkPortAvailability(const std::string& devicePath, const HolderScan& /*scan*/) {
    LinkFailure result;
    if (devicePath.empty()) {
        result.error = LinkError::NoSuchPort;
        return result;
    }
    if (const PortClaim claim(devicePath); claim.error() == 0 && !claim.held()) {
        result.error = LinkError::PortInUse;
        result.holders = {PortClaim::holder()};
        return result;
    }
    const HANDLE handle = ::CreateFileW(base::widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        return result;
    }
    const DWORD error = ::GetLastError();
    result.error = openErrorFromSystem(error);
    if (result.error != LinkError::NoSuchPort && result.error != LinkError::PortInUse)
        result.error = LinkError::SystemError;
    if (result.error != LinkError::PortInUse) result.systemText = base::systemErrorText(error);
    return result;
}
