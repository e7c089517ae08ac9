#pragma once
// The folder where the program keeps its files: settings.reg, com-numbers,
// network-ports, ports/ and trace.log.
#include <string>

// Linux: ${XDG_CONFIG_HOME:-$HOME/.config}/VELDO/QX530RM2Config
// Windows: %LOCALAPPDATA%\VELDO\QX530RM2Config
std::string configDirectory();
