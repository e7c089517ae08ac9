#include "ports/port_resolver.h"

#include "ports/com_numbering.h"
#include "transport/open_device.h"

OpenResult PortResolver::openSerialComPort(int comNo, const std::string& lineSetting) const {
    if (comNo < FirstComNumber || comNo > LastComNumber) {
        OpenResult none;
        none.failure.error = LinkError::NoSuchPort;
        return none;
    }
    // The \\.\ form reaches every COM number, also those above 9.
    return openSerialDevice("\\\\.\\COM" + std::to_string(comNo), lineSetting);
}
