#include "transport/win32/port_claim_win32.h"

#include <cctype>

#include "base/text_win32.h"

namespace {

// "\\.\COM3" -> "Global\qx530-port-COM3": one name per port for all the
// sessions of the machine (a semaphore needs no privilege there).
std::wstring claimName(const std::string& devicePath) {
    std::string port = devicePath.substr(devicePath.find_last_of("\\/") + 1);
    for (char& c : port) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return L"Global\\qx530-port-" + base::widen(port);
}

}  // namespace

PortClaim::PortClaim(const std::string& devicePath) {
    // The semaphore vanishes with its last handle, so a claim dies with the
    // process that held it.
    semaphore_ = ::CreateSemaphoreW(nullptr, 1, 1, claimName(devicePath).c_str());
    if (!semaphore_) {
        error_ = ::GetLastError();
        return;
    }
    held_ = ::WaitForSingleObject(semaphore_, 0) == WAIT_OBJECT_0;
}

PortClaim::~PortClaim() {
    if (!semaphore_) return;
    if (held_) (void)::ReleaseSemaphore(semaphore_, 1, nullptr);
    ::CloseHandle(semaphore_);
}
