#pragma once
#include <string>

// The folder that /sys, /dev and /proc are read under: $QX530_SYSTEM_ROOT, or
// "/" when it is unset or empty. Tests lay out a machine of their own there.
std::string systemRoot();

// root + "/" + relative, without a doubled slash when root is "/".
std::string underRoot(const std::string& root, const std::string& relative);
