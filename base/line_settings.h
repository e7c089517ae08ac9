#pragma once
// The twelve line settings the controller knows, and the "speed,parity,8,1"
// text parsed. Each platform maps a parsed setting onto its own port
// structure (link/posix/line_termios.h, link/win32/line_dcb.h).
#include <optional>
#include <string>

constexpr int LineSettingsCount = 12;
inline constexpr const char* LineSettings[LineSettingsCount] = {
    "4800,n,8,1",  "4800,e,8,1",  "9600,n,8,1",   "9600,e,8,1",
    "19200,n,8,1", "19200,e,8,1", "38400,n,8,1",  "38400,e,8,1",
    "57600,n,8,1", "57600,e,8,1", "115200,n,8,1", "115200,e,8,1",
};
// What the controller talks at from the factory and after a reset.
constexpr int DefaultLineSettingIndex = 5;   // "19200,e,8,1"

struct LineSetting {
    int baud = 0;          // 4800 .. 115200
    bool evenParity = false;
};

// Parses "speed,parity,8,1" with parity n or e. Anything else: nullopt.
std::optional<LineSetting> parseLineSettings(const std::string& text);

// Index 0..11 of a text in LineSettings, or -1.
int lineSettingIndex(const std::string& text);
