#pragma once
// The folder where the program keeps its files: settings.reg, com-numbers,
// network-ports, ports/ and trace.log.
#include <string>

// Linux: ${XDG_CONFIG_HOME:-$HOME/.config}/VELDO/QX530RM2Config
// Windows: %LOCALAPPDATA%\VELDO\QX530RM2Config
std::string configDirectory();

// The folder where the program keeps what it collects: the records the
// controllers handed over and the log of the auto tests.
// Linux: ${XDG_DATA_HOME:-$HOME/.local/share}/VELDO/QX530RM2Config
// Windows: %LOCALAPPDATA%\VELDO\QX530RM2Config (the configuration folder)
std::string dataDirectory();
