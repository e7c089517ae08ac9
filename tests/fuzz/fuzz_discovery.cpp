// Lays out a machine's serial devices from arbitrary text, as discovery reads
// them from /sys/class/tty and /dev/serial, and puts every piece through the
// functions discovery uses, then the found devices through the natural order
// and the COM numbering, and the numbers through the com-numbers file.
//
// Input: records separated by NUL bytes, each a tag byte and its text:
//   n NAME   a /sys/class/tty entry with a device entry
//   N NAME   an entry without one
//   t RAW    the type attribute of the last entry, as read
//   i LINK/TARGET   a /dev/serial/by-id link      p LINK/TARGET   a by-path link
//   d TARGET the last entry's driver link
//   v, P, s, r RAW  idVendor, idProduct, serial and product of the last
//            entry's USB device, as read
//   c TEXT   the com-numbers file
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/com_numbering.h"
#include "ports/port_discovery.h"
#include "ports/port_report.h"
#include "tests/fuzz/fuzz_support.h"
#include "transport/system_text.h"

using fuzz::check;

namespace {

struct Entry {
    std::string name;
    bool hasDevice = false;
    std::optional<std::string> typeRaw;
    std::string driverTarget;
    std::string vendorRaw, productIdRaw, serialRaw, productRaw;
};

// The value of an attribute: the first line of what was read, nothing left to trim.
std::string attribute(std::string_view raw) {
    std::string value = sysfsAttributeValue(raw);
    check(raw.substr(0, value.size()) == value, "attribute value is not the start of the text", raw);
    check(value.find_first_of("\r\n") == std::string::npos, "attribute value holds a line end", raw);
    check(value.empty() || (value.back() != ' ' && value.back() != '\t'), "attribute value ends in a blank", raw);
    check(sysfsAttributeValue(value) == value, "attribute value changes when read again", raw);
    return value;
}

std::string targetName(std::string_view target) {
    std::string name = linkTargetName(target);
    check(name.find('/') == std::string::npos, "link target name holds a slash", target);
    check(target.size() >= name.size() && target.substr(target.size() - name.size()) == name,
          "link target name is not the end of the target", target);
    return name;
}

// What the name says, checked against the name itself: an on-board index is
// exactly the number after ttyS.
TtyName classify(const std::string& name) {
    const TtyName kind = classifyTtyName(name);
    if (kind.kind != TtyNameKind::Onboard) return kind;
    check(name.rfind("ttyS", 0) == 0, "on-board port not named ttyS", name);
    std::string digits = name.substr(4);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    check(kind.onboardIndex >= 0 && std::to_string(kind.onboardIndex) == digits,
          "on-board index is not the number in the name", name);
    return kind;
}

// naturalLess must be a strict weak order, or sorting by it is undefined.
void checkOrder(const std::vector<std::string>& names) {
    const std::size_t n = std::min<std::size_t>(names.size(), 10);
    for (std::size_t a = 0; a < n; ++a) {
        check(!naturalLess(names[a], names[a]), "natural order not irreflexive", names[a]);
        for (std::size_t b = 0; b < n; ++b) {
            const bool ab = naturalLess(names[a], names[b]);
            check(!(ab && naturalLess(names[b], names[a])), "natural order not asymmetric", names[a]);
            for (std::size_t c = 0; c < n; ++c) {
                const bool bc = naturalLess(names[b], names[c]);
                if (ab && bc) check(naturalLess(names[a], names[c]), "natural order not transitive", names[a]);
                // Incomparability is transitive too.
                const bool abEq = !ab && !naturalLess(names[b], names[a]);
                const bool bcEq = !bc && !naturalLess(names[c], names[b]);
                if (abEq && bcEq)
                    check(!naturalLess(names[a], names[c]) && !naturalLess(names[c], names[a]),
                          "natural order's ties not transitive", names[a]);
            }
        }
    }
}

std::pair<std::string, std::string> splitLink(std::string_view text) {
    const std::size_t slash = std::min(text.find('/'), text.size());
    return {std::string(text.substr(0, slash)), std::string(text.substr(std::min(slash + 1, text.size())))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, std::string>> byIdLinks, byPathLinks;
    ComNumbers remembered;
    for (const fuzz::Record& record : fuzz::records(input)) {
        Entry* last = entries.empty() ? nullptr : &entries.back();
        switch (record.tag) {
        case 'n':
        case 'N':
            entries.emplace_back();
            entries.back().name = std::string(record.text);
            entries.back().hasDevice = record.tag == 'n';
            break;
        case 't': if (last) last->typeRaw = std::string(record.text); break;
        case 'd': if (last) last->driverTarget = std::string(record.text); break;
        case 'v': if (last) last->vendorRaw = std::string(record.text); break;
        case 'P': if (last) last->productIdRaw = std::string(record.text); break;
        case 's': if (last) last->serialRaw = std::string(record.text); break;
        case 'r': if (last) last->productRaw = std::string(record.text); break;
        case 'i': byIdLinks.push_back(splitLink(record.text)); break;
        case 'p': byPathLinks.push_back(splitLink(record.text)); break;
        case 'c': remembered = parseComNumbers(std::string(record.text)).value_or(ComNumbers{}); break;
        default: break;
        }
    }

    // Which entries are serial devices, as discovery decides it.
    std::vector<SerialDevice> devices;
    std::set<std::string> seen;
    for (const Entry& entry : entries) {
        // A folder lists a name once.
        if (!seen.insert(entry.name).second || entry.name.find('/') != std::string::npos) continue;
        const TtyName kind = classify(entry.name);
        SerialDevice device;
        device.kernelName = entry.name;
        if (kind.kind == TtyNameKind::NotSerial) continue;
        if (kind.kind == TtyNameKind::Onboard) {
            if (!onboardUartPresent(entry.typeRaw.value_or(std::string()))) continue;
            device.onboardIndex = kind.onboardIndex;
        } else if (!entry.hasDevice) {
            continue;
        }
        device.devicePath = "/dev/" + entry.name;
        device.driver = targetName(entry.driverTarget);
        device.usbVendorId = attribute(entry.vendorRaw);
        device.usbProductId = attribute(entry.productIdRaw);
        device.usbSerial = attribute(entry.serialRaw);
        device.usbProduct = attribute(entry.productRaw);
        devices.push_back(std::move(device));
    }

    std::vector<std::string> names;
    names.reserve(devices.size());
    for (const SerialDevice& device : devices) names.push_back(device.kernelName);
    checkOrder(names);
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return naturalLess(a.kernelName, b.kernelName); });

    for (auto* links : {&byIdLinks, &byPathLinks}) {
        const std::map<std::string, std::string> chosen = serialLinkNames(*links);
        for (const auto& [device, name] : chosen) {
            bool found = false;
            for (const auto& [link, target] : *links) {
                if (targetName(target) != device) continue;
                check(name <= link, "not the smallest link name chosen", link);
                found = found || link == name;
            }
            check(found, "chosen link name is not one of the device's links", name);
        }
        for (SerialDevice& device : devices) {
            const auto found = chosen.find(device.kernelName);
            if (found == chosen.end()) continue;
            (links == &byIdLinks ? device.byIdName : device.byPathName) = found->second;
        }
    }

    // The numbers given, and what is remembered of them, must be writable.
    const ComAssignment assigned = assignComNumbers(devices, remembered);
    std::set<int> given;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (!assigned.numbers[i]) continue;
        const int number = *assigned.numbers[i];
        check(number >= FirstComNumber && number <= LastComNumber, "number out of range", devices[i].kernelName);
        check(given.insert(number).second, "a number given twice", devices[i].kernelName);
        if (devices[i].onboardIndex && *devices[i].onboardIndex < LastComNumber)
            check(number == *devices[i].onboardIndex + 1, "on-board port not at its own number", devices[i].kernelName);
    }
    const std::string file = formatComNumbers(assigned.remembered);
    const auto reread = parseComNumbers(file);
    check(reread && *reread == assigned.remembered, "remembered numbers do not read back", file);

    // The label every device is shown with names it.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        PortReportEntry entry;
        entry.comNumber = assigned.numbers[i];
        entry.devicePath = devices[i].devicePath;
        entry.identity = devices[i].identity();
        entry.usbProduct = devices[i].usbProduct;
        entry.usbSerial = devices[i].usbSerial;
        entry.driver = devices[i].driver;
        entry.onboard = devices[i].onboardIndex.has_value();
        check(portLabel(entry).find(devices[i].devicePath) != std::string::npos, "label without the device",
              devices[i].kernelName);
    }
    return 0;
}
