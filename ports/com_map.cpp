/*
 * Turns a COM number into a device path in one of two ways: from links kept by hand under ports/
 * in the configuration folder, or from the numbering of the serial devices discovered under root_.
 * devicePath and view both try ports/ first and fall back to automaticView only when it is not a
 * folder. automaticView loads com-numbers, numbers the devices with assignComNumbers and saves the
 * result when it changed. runOnly_ and keepOffDisk_ carry over between calls, so numbers that
 * could not be saved keep holding for the life of the object.
 */
#include "ports/com_map.h"

#include <filesystem>

#include "ports/place_text.h"

namespace fs = std::filesystem;

namespace {

// 1..16, the numbers the automatic map gives, which can be narrower than the range
// manualComDevicePath accepts.
bool inRange(int portNumber) { return portNumber >= FirstComNumber && portNumber <= LastComNumber; }

// Where a path ends up once its links are followed; the path itself when it
// cannot be followed (a dangling link names a device that is not there).
std::string resolved(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    // Comparing resolved paths lets a link and a discovered device path match when both reach the
    // same node through different links.
    return ec ? path : real.string();
}

}  // namespace

std::optional<std::string> manualComDevicePath(int portNumber, const std::string& configDir) {
    std::error_code ec;
    const fs::path portsDir = fs::path(configDir) / "ports";
    // The folder is checked before the number, so any number, in range or not, gives nullopt when
    // there is no folder. An error while checking also counts as no folder.
    if (!fs::is_directory(portsDir, ec)) return std::nullopt;
    // A link by hand may give a COM number above the sixteen the window
    // scans, for the places of a site file.
    if (portNumber < FirstComNumber || portNumber > MaxPlaceComNumber) return std::string();

    const fs::path entry = portsDir / ("COM" + std::to_string(portNumber));
    // symlink_status does not follow the link, so a dangling link still counts and its target is
    // returned.
    const fs::file_status status = fs::symlink_status(entry, ec);
    if (ec || !fs::exists(status)) return std::string();
    if (!fs::is_symlink(status)) return entry.string();

    fs::path target = fs::read_symlink(entry, ec);
    if (ec) return std::string();
    // A relative target is relative to the folder that holds the link. For example, COM3 -> ../tty
    // gives <configDir>/ports/../tty, which is not normalised.
    if (target.is_relative()) target = portsDir / target;
    return target.string();
}

std::vector<std::string> portsBeyondReach(const std::vector<NumberedDevice>& devices) {
    std::vector<std::string> names;
    for (const NumberedDevice& numbered : devices) {
        const std::optional<int> system = numbered.device.systemComNumber;
        // Only ports with no number that the system numbered above 16 are listed, so
        // systemComNumber 17 gives "COM17". A port with system number 5 that lost that number to
        // an earlier port is not listed.
        if (!numbered.comNumber && system && *system > LastComNumber) names.push_back("COM" + std::to_string(*system));
    }
    return names;
}

bool manualMapIsEmpty(const std::string& configDir) {
    for (int number = FirstComNumber; number <= LastComNumber; ++number) {
        const std::optional<std::string> path = manualComDevicePath(number, configDir);
        // When there is no folder there is no hand map at all, so the map is not empty. Only 1..16
        // are checked: a link above 16 does not count.
        if (!path) return false;
        if (!path->empty()) return false;
    }
    return true;
}

ComPortMap::ComPortMap(std::string configDir, std::string root)
    : configDir_(std::move(configDir)), root_(std::move(root)) {}

std::string ComPortMap::devicePath(int portNumber) {
    // When ports/ is present its answer stands even when it is empty, and discovery never runs.
    if (auto manual = manualComDevicePath(portNumber, configDir_)) return *manual;
    if (!inRange(portNumber)) return {};
    // Names is the lighter level of detail, but this call still numbers the devices and may save
    // com-numbers, just as view does.
    const ComMapView map = automaticView(DiscoveryDetail::Names);
    for (const NumberedDevice& entry : map.devices)
        if (entry.comNumber == portNumber) return entry.device.devicePath;
    return {};
}

ComMapView ComPortMap::view(DiscoveryDetail detail) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(configDir_) / "ports", ec)) return automaticView(detail);

    ComMapView map;
    map.manual = true;
    for (int number = FirstComNumber; number <= LastComNumber; ++number) {
        const std::string path = manualComDevicePath(number, configDir_).value_or(std::string());
        if (!path.empty()) map.manualPaths[number] = path;
    }
    // The devices behind the links get their numbers; the rest are listed
    // without one, so that the user sees what could be linked.
    std::map<std::string, int> numberOfTarget;
    // The map iterates numbers upward and emplace keeps the first entry, so two links to one
    // device give it the lower number.
    for (const auto& [number, path] : map.manualPaths) numberOfTarget.emplace(resolved(path), number);
    for (SerialDevice& device : discoverSerialDevices(root_, detail)) {
        const auto found = numberOfTarget.find(resolved(device.devicePath));
        std::optional<int> number;
        if (found != numberOfTarget.end()) number = found->second;
        // Devices with no link keep nullopt. In a manual view, remembered and numbersStatus stay
        // at their defaults.
        map.devices.push_back({std::move(device), number});
    }
    return map;
}

ComMapView ComPortMap::automaticView(DiscoveryDetail detail) {
    ComMapView map;
    std::vector<SerialDevice> devices = discoverSerialDevices(root_, detail);

    ComNumbers remembered;
    // Numbers held from an earlier call take the place of the file, which is then not read again.
    if (runOnly_) {
        remembered = *runOnly_;
    } else {
        LoadedComNumbers loaded = loadComNumbers(configDir_);
        remembered = std::move(loaded.numbers);
        map.numbersStatus = loaded.status;
        // ComNumbersDamaged is not listed here because that file was moved aside, so writing a new
        // one loses nothing.
        if (loaded.status.error == ConfigFileError::ComNumbersDamagedInPlace ||
            loaded.status.error == ConfigFileError::ComNumbersUnreadable)
            keepOffDisk_ = true;
    }

    ComAssignment assignment = assignComNumbers(devices, remembered);
    if (keepOffDisk_) {
        runOnly_ = assignment.remembered;
    } else if (assignment.changed || runOnly_) {
        const ComNumbersStatus saved = saveComNumbers(configDir_, assignment.remembered);
        if (saved.ok()) {
            runOnly_.reset();
        } else {
            runOnly_ = assignment.remembered;
            // A problem from loading outranks the save failure in what is reported.
            if (map.numbersStatus.ok()) map.numbersStatus = saved;
        }
    }
    // When numbers are kept in memory and nothing else is reported, this gives ComNumbersNotSaved.
    // This happens, for example, on every call after the one that found the file unreadable.
    if (runOnly_ && map.numbersStatus.ok())
        map.numbersStatus = fileProblem(ConfigFileError::ComNumbersNotSaved, comNumbersPath(configDir_), {});

    map.remembered = std::move(assignment.remembered);
    // assignment.numbers has one entry per device, in the same order as devices.
    for (std::size_t i = 0; i < devices.size(); ++i)
        map.devices.push_back({std::move(devices[i]), assignment.numbers[i]});
    return map;
}
