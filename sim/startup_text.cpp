#include "sim/startup_text.h"

#include <string_view>

namespace sim {

namespace {

bool evenParity(std::string_view setting) { return setting.find(",e,") != std::string_view::npos; }

}  // namespace

std::string startupText(const Options& options, const std::string& slavePath, const std::string& linkPath) {
    const std::string setting = LineSettings[options.settingIndex];
    std::string text = "qx530sim: device " + slavePath + "\n";
    if (!linkPath.empty()) text += "qx530sim: COM" + std::to_string(options.comNumber) + " is " + linkPath + "\n";
    std::string ids = options.controllerId;
    for (const Identity& other : options.alsoOnLine) ids += ", " + other.controllerId;
    text += std::string(options.alsoOnLine.empty() ? "qx530sim: ID " : "qx530sim: controllers sharing the line, IDs ") +
            ids + ", line setting " + std::to_string(options.settingIndex) + " (" + setting + ")\n";
    if (evenParity(setting)) {
        // A pseudo-terminal carries bytes, not bits: only the speed can be
        // told apart, so the setting without parity at the same speed, which
        // a scan tries first, is answered too.
        const std::string withoutParity = LineSettings[options.settingIndex - 1];
        text += "qx530sim: a pseudo-terminal carries no parity, so this controller answers at " + withoutParity +
                " too; a scan finds it there first and saves " + withoutParity +
                " (a real controller at " + setting + " would not answer at " + withoutParity + ")\n";
    }
    return text;
}

}  // namespace sim
