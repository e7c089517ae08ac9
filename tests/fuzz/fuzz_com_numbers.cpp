// Feeds arbitrary text to the com-numbers file parser. Whatever it accepts
// must be written back to text that reads the same, and the numbering must
// keep what it promises with those numbers remembered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ports/com_numbering.h"
#include "tests/fuzz/fuzz_support.h"

using fuzz::check;

namespace {

constexpr const char* NewcomerKernelName = "ttyACM0";
constexpr const char* NewcomerIdentity = "usb-new-adapter-if00";

// The devices present: an on-board COM1, every second remembered identity as
// a plugged-in adapter (by-id), and one adapter never seen before (unless the
// file names it).
std::vector<SerialDevice> presentDevices(const ComNumbers& remembered) {
    std::vector<SerialDevice> devices;
    SerialDevice onboard;
    onboard.kernelName = "ttyS0";
    onboard.onboardIndex = 0;
    devices.push_back(onboard);
    bool present = true;
    int usb = 0;
    for (const auto& [number, identity] : remembered) {
        if (present) {
            SerialDevice adapter;
            adapter.kernelName = "ttyUSB" + std::to_string(usb++);
            adapter.byIdName = identity;
            devices.push_back(adapter);
        }
        present = !present;
    }
    SerialDevice newcomer;
    newcomer.kernelName = NewcomerKernelName;
    newcomer.byIdName = NewcomerIdentity;
    bool named = false;
    for (const auto& entry : remembered) named = named || entry.second == NewcomerIdentity;
    if (!named) devices.push_back(newcomer);
    return devices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parsed = parseComNumbers(text);
    if (!parsed) return 0;

    std::set<std::string> identities;
    for (const auto& [number, identity] : *parsed) {
        check(number >= FirstComNumber && number <= LastComNumber, "number out of range", text);
        check(storableIdentity(identity), "identity not one word of printable characters", text);
        check(identities.insert(identity).second, "identity given twice", text);
    }
    const std::string written = formatComNumbers(*parsed);
    const auto reread = parseComNumbers(written);
    check(reread.has_value(), "written numbers do not parse", written);
    check(*reread == *parsed, "written numbers read back different", written);
    check(formatComNumbers(*reread) == written, "second write differs", written);

    const std::vector<SerialDevice> devices = presentDevices(*parsed);
    const ComAssignment assigned = assignComNumbers(devices, *parsed);
    check(assigned.numbers.size() == devices.size(), "a number per device", text);
    check(assigned.numbers[0] == 1, "ttyS0 is not COM1", text);
    std::set<int> given;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::optional<int> number = assigned.numbers[i];
        if (!number) continue;
        check(*number >= FirstComNumber && *number <= LastComNumber, "assigned number out of range", text);
        check(given.insert(*number).second, "a number given twice", text);
        // A remembered adapter keeps its number unless the on-board port has it.
        for (const auto& [remembered, identity] : *parsed)
            if (identity == devices[i].byIdName && remembered != 1)
                check(*number == remembered, "a remembered adapter lost its number", text);
    }
    // Remembered numbers stay with their identities, but for COM1 (the
    // on-board port's) and a number remembered by the kernel name of a device
    // present, which takes it under its own identity; and what is remembered
    // can be written and read back.
    for (const auto& [number, identity] : *parsed) {
        if (number == 1) continue;
        check(assigned.remembered.count(number) == 1, "a remembered number was forgotten", text);
        const std::string& before = identity;
        const std::string& now = assigned.remembered.at(number);
        const bool adopted = std::any_of(devices.begin(), devices.end(), [&](const SerialDevice& device) {
            return device.kernelName == before && device.identity() == now;
        });
        check(now == identity || adopted, "a remembered number changed hands", text);
    }
    const auto rereadAssigned = parseComNumbers(formatComNumbers(assigned.remembered));
    check(rereadAssigned && *rereadAssigned == assigned.remembered, "assigned numbers do not read back", text);
    check(assigned.changed == (assigned.remembered != *parsed), "changed flag wrong", text);
    return 0;
}
