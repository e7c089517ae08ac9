#include "app/tone_output.h"

#include <windows.h>

// The system's own beep; it returns when the tone has ended. Windows plays it
// only for 37 Hz to 32767 Hz and fails without a sound device.
bool playTone(int frequencyHz, int durationMs) {
    if (frequencyHz < 37 || frequencyHz > 32767 || durationMs <= 0) return false;
    return ::Beep(static_cast<DWORD>(frequencyHz), static_cast<DWORD>(durationMs)) != 0;
}
