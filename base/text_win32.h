#pragma once
// UTF-8 <-> UTF-16 for the Win32 calls of the link and the store, and the system's words
// for an error code.
#include <string>
#include <string_view>

#include <windows.h>

namespace base {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for the code, in UTF-8, with the code itself.
std::string systemErrorText(DWORD error);

} // namespace base
