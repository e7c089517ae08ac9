#include "ctl/stop_signals.h"

#include <atomic>

#include <windows.h>

namespace {

// The console's control handler runs on a thread of its own; it leaves the
// event that asked here while a StopSignals lives, 0 otherwise (the event
// numbers are kept one up, so that Ctrl-C's 0 is not "none").
std::atomic<DWORD> received{0};

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
        DWORD none = 0;
        // Asked twice: the default handling, which ends the process.
        return received.compare_exchange_strong(none, event + 1) ? TRUE : FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

StopSignals::StopSignals() {
    received = 0;
    ::SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

StopSignals::~StopSignals() {
    ::SetConsoleCtrlHandler(onConsoleControl, FALSE);
    received = 0;
}

bool StopSignals::requested() const { return received.load() != 0; }

// The names the C run-time gives these events as signals.
const char* StopSignals::signalName() const {
    switch (received.load()) {
    case CTRL_C_EVENT + 1: return "SIGINT";
    case CTRL_BREAK_EVENT + 1: return "SIGBREAK";
    case CTRL_CLOSE_EVENT + 1: return "SIGTERM";
    default: return "";
    }
}
