/*
 * Builds the program's folder below the local application data folder, found in the environment
 * first and through the shell second; data uses the same folder.
 */
#include "base/config_directory.h"

#include <string>

#include <windows.h>
#include <shlobj.h>

#include "base/text_win32.h"

namespace {

// %LOCALAPPDATA%, else the folder the shell knows for it.
std::wstring localAppData() {
    wchar_t value[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH * 2);
    // A length at or above the buffer size is the size needed, not the value, so the shell is
    // asked instead.
    if (length > 0 && length < MAX_PATH * 2) return std::wstring(value, length);
    wchar_t* known = nullptr;
    std::wstring folder;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK && known) folder = known;
    ::CoTaskMemFree(known);
    return folder.empty() ? std::wstring(L".") : folder;
}

}  // namespace

std::string configDirectory() {
    std::wstring base = localAppData();
    while (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    return base::narrow(base + L"\\VELDO\\QX530RM2Config");
}

std::string dataDirectory() { return configDirectory(); }
