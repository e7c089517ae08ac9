#include "link/port_access.h"

#include <windows.h>

#include "link/win32/port_claim_win32.h"
#include "link/win32/serial_port_win32.h"
#include "store/win32/text_win32.h"

// Windows has no device groups and does not say who holds a port: the
// program's own claim, then a trial open closed at once, tell whether the
// port can be had now.
PortAvailability checkPortAvailability(const std::string& devicePath, const HolderScan& /*scan*/) {
    PortAvailability result;
    if (devicePath.empty()) {
        result.state = PortState::Missing;
        result.reason = "missing (not plugged in)";
        return result;
    }
    if (const PortClaim claim(devicePath); claim.error() == 0 && !claim.held()) {
        result.state = PortState::InUse;
        result.reason = std::string("in use by ") + PortClaim::Holder;
        return result;
    }
    const HANDLE handle = ::CreateFileW(store::widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle);
        result.state = PortState::Ready;
        result.reason = "ready";
        return result;
    }
    const DWORD error = ::GetLastError();
    switch (openErrorFromSystem(error)) {
    case LinkError::NoSuchPort:
        result.state = PortState::Missing;
        result.reason = "missing (" + store::systemErrorText(error) + ")";
        break;
    case LinkError::PortInUse:
        result.state = PortState::InUse;
        result.reason = "in use by another program";
        break;
    default:
        result.state = PortState::Unusable;
        result.reason = store::systemErrorText(error);
        break;
    }
    return result;
}
