/*
 * Builds the Windows configuration folder: the local application data folder, taken from the
 * environment or else asked of the shell, with "." as the last fallback. Trailing slashes are
 * trimmed, the program's subfolder is appended, and the path is narrowed to a std::string.
 */
#include "link/com_ports.h"

#include <cwchar>
#include <string>

#include <windows.h>
#include <shlobj.h>

#include "store/win32/text_win32.h"

namespace {

// %LOCALAPPDATA%, else the folder the shell knows for it.
std::wstring localAppData() {
    if (const wchar_t* value = ::_wgetenv(L"LOCALAPPDATA"); value && *value) return value;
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
    return store::narrow(base + L"\\VELDO\\QX530RM2Config");
}
