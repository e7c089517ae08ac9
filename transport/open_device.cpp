#include "transport/open_device.h"

#include "transport/network_port.h"
#include "transport/network_url.h"

OpenResult openDevice(const std::string& pathOrUrl, const std::string& lineSetting, const OpenWait& wait) {
    if (const auto url = parseNetworkUrl(pathOrUrl).url) return NetworkPort::open(*url, lineSetting, wait);
    return openSerialDevice(pathOrUrl, lineSetting);
}
