#pragma once
// Whether the window has a display to go to, decided before QApplication is
// made: without one, Qt's platform plugin aborts the program with words that
// point the user nowhere. Plain C++, the environment given as values.
#include <string>

struct DisplayEnvironment {
    std::string display;          // DISPLAY
    std::string waylandDisplay;   // WAYLAND_DISPLAY
    std::string qtPlatform;       // QT_QPA_PLATFORM
};

DisplayEnvironment currentDisplayEnvironment();

// False on Linux when neither an X nor a Wayland display is named and the Qt
// platform asked for is not one that draws without a display server
// (offscreen, minimal, vnc, the framebuffer ones). Always true elsewhere.
bool displayAvailable(const DisplayEnvironment& environment);
