#include "transport/open_device.h"

#include "transport/port_access.h"
#include "transport/serial_port.h"
#include "transport/system_root.h"

OpenResult openSerialDevice(const std::string& devicePath, const std::string& lineSetting) {
    OpenResult result = PosixSerialPort::open(devicePath, lineSetting);
    if (!result.failure.failed()) return result;
    if (result.failure.device.empty()) result.failure.device = devicePath;
    // Who holds it, or which group may open it, as the COM ports tell.
    if (result.failure.error == LinkError::PortInUse || result.failure.error == LinkError::PermissionDenied) {
        addPortFacts(result.failure, checkPortAvailability(devicePath, scanPortHolders({devicePath}, systemRoot())));
    }
    return result;
}
