#include "ports/port_resolver.h"

#include "ports/com_map.h"
#include "transport/port_access.h"
#include "transport/serial_port.h"

OpenResult PortResolver::openSerialComPort(int comNo, const std::string& lineSetting) const {
    ComPortMap map(configDir_, root_);
    const std::string path = map.devicePath(comNo);
    OpenResult result;
    if (path.empty()) result.failure.error = LinkError::NoSuchPort;
    else result = PosixSerialPort::open(path, lineSetting);
    if (!result.failure.failed()) return result;
    // An empty map by hand, not a missing adapter, is why no device has the number.
    if (path.empty() && manualMapIsEmpty(configDir_)) result.failure.emptyMapFolder = configDir_;
    // Say which device stands behind the number, and who holds it.
    if (const auto entry = portReportFor(map, comNo)) {
        if (result.failure.device.empty()) result.failure.device = entry->devicePath;
        describeDevice(result.failure, *entry);
        addPortFacts(result.failure, entry->availability);
    }
    return result;
}
