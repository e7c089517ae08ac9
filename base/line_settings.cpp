/*
 * Parses the line-settings text by matching its fixed tail first, then reading the speed before
 * the first comma; lineSettingIndex finds only exact table texts.
 */
#include "base/line_settings.h"

#include <charconv>

std::optional<LineSetting> parseLineSettings(const std::string& text) {
    // Exactly four comma-separated pieces: decimal speed, n or e, 8, 1.
    const auto firstComma = text.find(',');
    if (firstComma == std::string::npos || firstComma == 0) return std::nullopt;
    // rest keeps the comma: "9600,e,8,1" leaves ",e,8,1", so even parity.
    const std::string rest = text.substr(firstComma);
    LineSetting setting;
    if (rest == ",n,8,1")
        setting.evenParity = false;
    else if (rest == ",e,8,1")
        setting.evenParity = true;
    else
        return std::nullopt;

    const char* begin = text.data();
    const char* end = begin + firstComma;
    // from_chars would take a leading minus, so a digit must come first.
    if (*begin < '0' || *begin > '9') return std::nullopt;  // no sign, no blank
    const auto result = std::from_chars(begin, end, setting.baud);
    // "96x0,n,8,1" stops before the comma and fails.
    if (result.ec != std::errc() || result.ptr != end || setting.baud <= 0) return std::nullopt;
    return setting;
}

int lineSettingIndex(const std::string& text) {
    for (int i = 0; i < LineSettingsCount; ++i)
        if (text == LineSettings[i]) return i;
    return -1;
}
