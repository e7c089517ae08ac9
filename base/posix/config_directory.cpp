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

}  // namespace

std::string configDirectory() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else
        base = homeDirectory() + "/.config";
    return base + "/VELDO/QX530RM2Config";
}
