#pragma once
// What qx530sim prints once it runs: the device, the link, the ID and line
// setting, and where the pseudo-terminal differs from a real line in a way a
// user meets.
#include <string>

#include "sim/sim_controller.h"

namespace sim {

// Lines ending in newlines. linkPath empty: no link was made.
std::string startupText(const Options& options, const std::string& slavePath, const std::string& linkPath);

}  // namespace sim
