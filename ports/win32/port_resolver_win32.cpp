#include "ports/port_resolver.h"

#include "ports/com_numbering.h"
#include "ports/place_text.h"
#include "transport/open_device.h"

OpenResult PortResolver::openSerialComPort(int comNo, const std::string& lineSetting) const {
    // The window asks COM1..COM16; a site file's places may name any number
    // the system gives.
    if (comNo < FirstComNumber || comNo > MaxPlaceComNumber) {
        OpenResult none;
        none.failure.error = LinkError::NoSuchPort;
        return none;
    }
    // The \\.\ form reaches every COM number, also those above 9.
    return openSerialDevice("\\\\.\\COM" + std::to_string(comNo), lineSetting);
}
