#include "app/display_check.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

#if defined(__linux__)
// Qt platforms that need no X or Wayland server. QT_QPA_PLATFORM may carry
// options after a colon ("vnc:size=800x600") and a fallback list after a
// semicolon; the first entry is the one tried.
bool drawsWithoutServer(std::string_view platform) {
    platform = platform.substr(0, platform.find(';'));
    platform = platform.substr(0, platform.find(':'));
    constexpr std::array<std::string_view, 6> headless = {"offscreen", "minimal", "minimalegl",
                                                          "vnc",       "linuxfb", "eglfs"};
    for (std::string_view name : headless)
        if (platform == name) return true;
    return false;
}
#endif

}  // namespace

DisplayEnvironment currentDisplayEnvironment() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM")};
}

bool displayAvailable(const DisplayEnvironment& environment) {
#if defined(__linux__)
    return !environment.display.empty() || !environment.waylandDisplay.empty() ||
           drawsWithoutServer(environment.qtPlatform);
#else
    (void)environment;
    return true;
#endif
}
