#include "ports/com_numbering.h"

#include <algorithm>
#include <set>
#include <sstream>

std::string formatComNumbers(const ComNumbers& numbers) {
    std::string text;
    for (const auto& [number, identity] : numbers) text += "COM" + std::to_string(number) + " " + identity + "\n";
    return text;
}

bool storableIdentity(const std::string& identity) {
    return !identity.empty() && std::none_of(identity.begin(), identity.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7F;
    });
}

std::optional<ComNumbers> parseComNumbers(const std::string& text) {
    ComNumbers numbers;
    std::set<std::string> identities;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (line.compare(0, 3, "COM") != 0) return std::nullopt;
        std::size_t pos = 3, digits = 0;
        int number = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9' && digits < 3) {
            number = number * 10 + (line[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || number < FirstComNumber || number > LastComNumber) return std::nullopt;
        if (pos >= line.size() || line[pos] != ' ') return std::nullopt;
        const std::string identity = line.substr(pos + 1);
        if (!storableIdentity(identity)) return std::nullopt;
        if (!numbers.emplace(number, identity).second || !identities.insert(identity).second) return std::nullopt;
    }
    return numbers;
}

namespace {

// The number a port has by its nature: an on-board ttyS<k> is COM<k+1>, a
// port Windows numbered keeps the system's number.
std::optional<int> fixedNumber(const SerialDevice& device) {
    if (device.systemComNumber) return device.systemComNumber;
    // Past COM16 an on-board port has no number of its own (and k + 1 must
    // not overflow).
    if (device.onboardIndex && *device.onboardIndex >= 0 && *device.onboardIndex < LastComNumber)
        return *device.onboardIndex + 1;
    return std::nullopt;
}

}  // namespace

ComAssignment assignComNumbers(const std::vector<SerialDevice>& devices, const ComNumbers& remembered) {
    ComAssignment result;
    result.numbers.assign(devices.size(), std::nullopt);
    result.remembered = remembered;

    std::set<int> taken;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::optional<int> fixed = fixedNumber(devices[i]);
        // Two ports claiming one number: the first keeps it.
        if (fixed && *fixed >= FirstComNumber && *fixed <= LastComNumber && !taken.count(*fixed)) {
            result.numbers[i] = *fixed;
            taken.insert(*fixed);
        }
    }
    // Such ports are not remembered: their number follows from what they are.
    for (int number : taken) result.remembered.erase(number);

    std::map<std::string, int> byIdentity;
    for (const auto& [number, identity] : result.remembered) byIdentity.emplace(identity, number);
    // An identity goes into the file once and only when it can be read back:
    // either fault would make the whole file unreadable at the next start.
    std::set<std::string> rememberedIdentities;
    for (const auto& entry : result.remembered) rememberedIdentities.insert(entry.second);
    const auto remember = [&](int number, const std::string& identity) {
        if (!storableIdentity(identity) || !rememberedIdentities.insert(identity).second) return;
        result.remembered[number] = identity;
    };

    std::vector<std::size_t> newcomers;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // A port the system numbered above 16 is out of reach, not a newcomer.
        if (result.numbers[i] || devices[i].systemComNumber) continue;
        const auto found = byIdentity.find(devices[i].identity());
        if (found != byIdentity.end() && !taken.count(found->second)) {
            result.numbers[i] = found->second;
            taken.insert(found->second);
        } else {
            newcomers.push_back(i);
        }
    }
    // A device seen before udev had made its /dev/serial links was remembered
    // by a weaker name (its kernel name, or its by-path name before the by-id
    // one appeared). It takes that number back under its proper identity.
    std::vector<std::size_t> stillNew;
    for (std::size_t i : newcomers) {
        const SerialDevice& device = devices[i];
        bool adopted = false;
        for (const std::string& weaker : {device.byPathName, device.kernelName}) {
            if (adopted || weaker.empty() || weaker == device.identity()) continue;
            const auto found = byIdentity.find(weaker);
            if (found == byIdentity.end() || taken.count(found->second)) continue;
            result.numbers[i] = found->second;
            taken.insert(found->second);
            // Kept under the weaker name when the file cannot hold the proper one.
            remember(found->second, device.identity());
            adopted = true;
        }
        if (!adopted) stillNew.push_back(i);
    }
    for (std::size_t i : stillNew) {
        int number = FirstComNumber;
        while (number <= LastComNumber && (taken.count(number) || result.remembered.count(number))) ++number;
        if (number > LastComNumber) continue;
        result.numbers[i] = number;
        taken.insert(number);
        remember(number, devices[i].identity());
    }
    result.changed = result.remembered != remembered;
    return result;
}
