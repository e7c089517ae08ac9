#pragma once
// The twelve line settings the controller knows, and the "speed,parity,8,1"
// text parsed. Each platform maps a parsed setting onto its own port
// structure (link/posix/line_termios.h, link/win32/line_dcb.h).
#include <optional>
#include <string>

constexpr int LineSettingsCount = 12;
constexpr int DefaultLineSettingIndex = 5;   // "19200,e,8,1"
extern const char* const LineSettings[LineSettingsCount];

struct LineSetting {
    int baud = 0;          // 4800 .. 115200
    bool evenParity = false;
};

// Parses "speed,parity,8,1" with parity n or e. Anything else: nullopt.
std::optional<LineSetting> parseLineSettings(const std::string& text);

// Index 0..11 of a text in LineSettings, or -1.
int lineSettingIndex(const std::string& text);
