#include "ports/port_discovery.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "transport/system_text.h"

namespace fs = std::filesystem;

namespace {

// The first 256 bytes of a small sysfs attribute as read; empty when it cannot be
// read. Relative paths are taken from folderFd.
std::string readAttributeTextAt(int folderFd, const std::string& file) {
    const int fd = ::openat(folderFd, file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[256];
    ssize_t n;
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string readAttribute(const fs::path& file) { return sysfsAttributeValue(readAttributeTextAt(AT_FDCWD, file.string())); }

// The kernel names that the links of a /dev/serial folder point at, each with
// its link name; when several links point at one device the smallest name wins
// so that the choice does not change from one scan to the next.
std::map<std::string, std::string> serialLinks(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> links;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code linkEc;
        const fs::path target = fs::read_symlink(it->path(), linkEc);
        if (!linkEc) links.emplace_back(it->path().filename().string(), target.string());
    }
    return serialLinkNames(links);
}

// Walks up from the tty's device to the USB device that carries idVendor: one
// step for an ACM interface, two for a USB-serial converter's port.
void readUsbAttributes(const fs::path& deviceLink, SerialDevice& device) {
    std::error_code ec;
    fs::path folder = fs::canonical(deviceLink, ec);
    if (ec) return;
    for (int level = 0; level < 4 && folder.has_relative_path(); ++level, folder = folder.parent_path()) {
        const std::string vendor = readAttribute(folder / "idVendor");
        if (vendor.empty()) continue;
        device.usbVendorId = vendor;
        device.usbProductId = readAttribute(folder / "idProduct");
        device.usbSerial = readAttribute(folder / "serial");
        device.usbProduct = readAttribute(folder / "product");
        return;
    }
}

}  // namespace

bool systemNumbersComPorts() { return false; }

std::vector<SerialDevice> discoverSerialDevices(const std::string& root, DiscoveryDetail detail) {
    std::vector<SerialDevice> devices;
    const std::string classFolder = underRoot(root, "sys/class/tty");
    // A scan of missing ports runs this at every open: the folder is read
    // with readdir and its entries looked at relative to its descriptor.
    const int classFd = ::open(classFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (classFd < 0) return devices;
    // The stream owns the descriptor from here on; closedir closes both.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::fdopendir(classFd), &::closedir);
    if (!folder) {
        ::close(classFd);
        return devices;
    }
    std::string relative;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string name = entry->d_name;
        const TtyName kind = classifyTtyName(name);
        if (kind.kind == TtyNameKind::NotSerial) continue;

        SerialDevice device;
        device.kernelName = name;
        if (kind.kind == TtyNameKind::Onboard) {
            // The 8250 driver registers placeholders for the legacy ports
            // whether or not a UART answers there. Only serial-core ttys have
            // the type attribute, and all of them a device.
            if (!onboardUartPresent(readAttributeTextAt(classFd, name + "/type"))) continue;
            device.onboardIndex = kind.onboardIndex;
        } else {
            struct stat info {};
            relative = name + "/device";
            if (::fstatat(classFd, relative.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;   // ptys and the like
        }
        device.devicePath = underRoot(root, "dev/" + name);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return naturalLess(a.kernelName, b.kernelName); });
    if (devices.empty()) return devices;

    const auto byId = serialLinks(underRoot(root, "dev/serial/by-id"));
    const auto byPath = serialLinks(underRoot(root, "dev/serial/by-path"));
    for (SerialDevice& device : devices) {
        if (auto found = byId.find(device.kernelName); found != byId.end()) device.byIdName = found->second;
        if (auto found = byPath.find(device.kernelName); found != byPath.end()) device.byPathName = found->second;
        if (detail != DiscoveryDetail::Full) continue;
        const fs::path deviceLink = fs::path(classFolder) / device.kernelName / "device";
        std::error_code driverEc;
        device.driver = linkTargetName(fs::read_symlink(deviceLink / "driver", driverEc).string());
        readUsbAttributes(deviceLink, device);
    }
    return devices;
}
