#include "app/text_console.h"

#include <cstdio>

#include <windows.h>

namespace {

bool leadsNowhere(DWORD stream) {
    const HANDLE handle = ::GetStdHandle(stream);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

}  // namespace

void useStartingConsole() {
    const bool out = leadsNowhere(STD_OUTPUT_HANDLE);
    const bool err = leadsNowhere(STD_ERROR_HANDLE);
    if (!out && !err) return;
    // Started from Explorer there is no console to attach to: nothing shows.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (out) (void)std::freopen("CONOUT$", "w", stdout);
    if (err) (void)std::freopen("CONOUT$", "w", stderr);
}
