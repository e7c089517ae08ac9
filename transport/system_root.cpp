/*
 * Chooses the folder that system paths are read under, and joins relative paths below it.
 */
#include "transport/system_root.h"

#include <cstdlib>

std::string systemRoot() {
    if (const char* root = std::getenv("QX530_SYSTEM_ROOT"); root && *root) return root;
    return "/";
}

std::string underRoot(const std::string& root, const std::string& relative) {
    std::string base = root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/" + relative;
}
