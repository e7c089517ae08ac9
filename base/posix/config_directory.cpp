#include "base/config_directory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

// The program's folder in the XDG base folder the variable names, or in its
// default below the home folder.
std::string programFolder(const char* variable, const char* belowHome) {
    std::string base;
    if (const char* xdg = std::getenv(variable); xdg && *xdg)
        base = xdg;
    else
        base = homeDirectory() + belowHome;
    return base + "/VELDO/QX530RM2Config";
}

}  // namespace

std::string configDirectory() { return programFolder("XDG_CONFIG_HOME", "/.config"); }

std::string dataDirectory() { return programFolder("XDG_DATA_HOME", "/.local/share"); }
