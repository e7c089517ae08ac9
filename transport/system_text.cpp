/*
 * Interprets text read from sysfs, /dev/serial, /proc and lock files as the values discovery and
 * the holder search need, working on strings alone. Numbers are read only from digit runs checked
 * first with allDigits, through boundedNumber, which gives up as soon as the value passes its
 * limit instead of overflowing. Each function is independent: they share no state.
 */
#include "transport/system_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isDigit); }

// The value of a run of decimal digits when it is at most limit; nullopt when
// larger, however many digits, so that no run can overflow.
std::optional<long long> boundedNumber(std::string_view digits, long long limit) {
    long long value = 0;
    for (char c : digits) {
        // This cannot overflow while limit * 10 + 9 fits in a long long, as it does for INT_MAX
        // and MaxOnboardIndex - 1; "2147483648" against INT_MAX passes the limit at its last digit
        // and gives nullopt.
        value = value * 10 + (c - '0');
        if (value > limit) return std::nullopt;
    }
    return value;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::string sysfsAttributeValue(std::string_view raw) {
    // Without a line end, find gives npos and min keeps the whole text.
    std::string_view line = raw.substr(0, std::min(raw.find_first_of("\r\n"), raw.size()));
    while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

TtyName classifyTtyName(std::string_view name) {
    // Dot entries such as "." and ".." and an empty name are not serial.
    if (name.empty() || name[0] == '.') return {};
    if (name == "tty" || name == "console" || name == "ptmx") return {};
    // Virtual consoles tty0..tty63 have no device entry; skipping them by
    // name spares most of the look-ups on a desktop.
    if (name.size() > 3 && name.substr(0, 3) == "tty" && allDigits(name.substr(3))) return {};
    // The kernel writes k without leading zeros: ttyS02 would be a second
    // name for ttyS2's number.
    const std::string_view index = name.substr(std::min<std::size_t>(4, name.size()));
    // "ttyS0" and "ttyS12" qualify; "ttyS02" fails the leading-zero test and falls through to
    // Other.
    if (name.size() > 4 && name.substr(0, 4) == "ttyS" && allDigits(index) && (index == "0" || index[0] != '0')) {
        // "ttyS1000000" passes MaxOnboardIndex - 1 and is classed as Other.
        if (const auto k = boundedNumber(index, MaxOnboardIndex - 1))
            return {TtyNameKind::Onboard, static_cast<int>(*k)};
    }
    return {TtyNameKind::Other, 0};
}

bool onboardUartPresent(std::string_view typeRaw) {
    const std::string type = sysfsAttributeValue(typeRaw);
    // An empty attribute also counts as no UART.
    return !type.empty() && type != "0";
}

std::string linkTargetName(std::string_view target) {
    const std::size_t slash = target.rfind('/');
    return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

std::map<std::string, std::string> serialLinkNames(const std::vector<std::pair<std::string, std::string>>& links) {
    std::map<std::string, std::string> names;
    for (const auto& [name, target] : links) {
        // Keyed by device name; when a second link points at the same device, the lexically
        // smaller link name is kept.
        auto [slot, inserted] = names.emplace(linkTargetName(target), name);
        if (!inserted && name < slot->second) slot->second = name;
    }
    return names;
}

std::string commProgramName(std::string_view raw) {
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
    return std::string(raw);
}

std::optional<int> procEntryPid(std::string_view name) {
    if (!allDigits(name)) return std::nullopt;
    const auto pid = boundedNumber(name, INT_MAX);
    // "0" is rejected, as no process has pid 0.
    if (!pid || *pid == 0) return std::nullopt;
    return static_cast<int>(*pid);
}

FdInfo parseFdInfo(std::string_view text) {
    FdInfo info;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The prefix removal is clamped, so a last line without a newline is still read and then
        // ends the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (key == "lock") {
            // The presence of a lock line is enough; its value is not read.
            info.locked = true;
        } else if (key == "tty-index" && allDigits(value)) {
            // An index too large for an int leaves ttyIndex unset.
            if (const auto index = boundedNumber(value, INT_MAX)) info.ttyIndex = static_cast<int>(*index);
        }
    }
    return info;
}

int lockFilePid(std::string_view raw) {
    // Four bytes whose first is neither a digit nor a space are taken as the binary form; four
    // ASCII digits such as "1234" still go the text way.
    if (raw.size() == 4 && !isDigit(raw[0]) && raw[0] != ' ') {
        int32_t binary = 0;
        std::memcpy(&binary, raw.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    const std::size_t start = raw.find_first_not_of(' ');
    if (start == std::string_view::npos || !isDigit(raw[start])) return 0;
    // A number too large for an int names no process: wrapped round, it
    // would name some small pid, init's among them.
    const std::string_view rest = raw.substr(start);
    // Only the leading run of digits counts, so "      4711\n" gives 4711.
    const auto digits = static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), isDigit) - rest.begin());
    const auto pid = boundedNumber(rest.substr(0, digits), INT_MAX);
    return pid ? static_cast<int>(*pid) : 0;
}
