#pragma once
// This program's own claim on a COM port, seen by every process of the
// machine: a named semaphore with one slot per port. Windows' own serial
// drivers refuse a second open of a port, but not every driver does (Wine's
// ports, some virtual COM ports), and a claim also keeps a second copy of the
// program from touching a port another copy is using.
#include <string>

#include <windows.h>

#include "transport/port_holders.h"

class PortClaim {
public:
    // Who holds a port whose claim is taken: another copy of this program,
    // whose process Windows does not name.
    static PortHolder holder() { return PortHolder::anotherCopy(); }

    // Takes the claim on the device, if nobody else holds it.
    explicit PortClaim(const std::string& devicePath);
    ~PortClaim();
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;

    bool held() const { return held_; }
    // The system's error when the claim could not even be asked for; 0 when
    // it was asked for (held or not).
    DWORD error() const { return error_; }

private:
    HANDLE semaphore_ = nullptr;
    bool held_ = false;
    DWORD error_ = 0;
};
