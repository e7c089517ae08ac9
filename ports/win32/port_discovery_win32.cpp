#include "ports/port_discovery.h"

#include <algorithm>
#include <cwctype>
#include <vector>

#include <windows.h>

#include "base/text_win32.h"

namespace {

// Every name the system knows as a DOS device (COM3, LPT1, C:, ...).
std::vector<std::wstring> dosDeviceNames() {
    std::vector<wchar_t> buffer(16384);
    for (;;) {
        const DWORD length = ::QueryDosDeviceW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length > 0) break;
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > (1u << 22)) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::wstring> names;
    for (const wchar_t* name = buffer.data(); *name; name += std::wcslen(name) + 1) names.emplace_back(name);
    return names;
}

// n of "COMn", or 0.
int comNumberOf(const std::wstring& name) {
    if (name.size() < 4 || name.size() > 6) return 0;
    if (std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' || std::towupper(name[2]) != L'M') return 0;
    int number = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') return 0;
        number = number * 10 + (name[i] - L'0');
    }
    return name[3] == L'0' ? 0 : number;
}

// What the name stands for in the system's device tree (\Device\Serial0,
// \Device\VCP0 ...): the driver's own name for the port.
std::string dosDeviceTarget(const std::wstring& name) {
    wchar_t target[1024];
    const DWORD length = ::QueryDosDeviceW(name.c_str(), target, static_cast<DWORD>(std::size(target)));
    return length > 0 ? base::narrow(target) : std::string();
}

}  // namespace

bool systemNumbersComPorts() { return true; }

// On Windows the system numbers the COM ports itself and each one keeps its
// number; the program reaches COM1 to COM16, so a port numbered above is
// listed without one (portsBeyondReach names it, for the user to renumber).
std::vector<SerialDevice> discoverSerialDevices(const std::string& /*root*/, DiscoveryDetail detail) {
    std::vector<SerialDevice> devices;
    for (const std::wstring& name : dosDeviceNames()) {
        const int number = comNumberOf(name);
        if (number <= 0) continue;
        SerialDevice device;
        device.kernelName = "COM" + std::to_string(number);
        device.devicePath = "\\\\.\\" + device.kernelName;
        device.systemComNumber = number;
        if (detail == DiscoveryDetail::Full) device.driver = dosDeviceTarget(name);
        devices.push_back(std::move(device));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return naturalLess(a.kernelName, b.kernelName); });
    return devices;
}
