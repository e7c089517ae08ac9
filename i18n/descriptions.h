#pragma once
// What the window's lamps and the lock box mean, for a screen reader, in
// each of the three languages (0 English, 1 simplified, 2 traditional Chinese).
#include <QString>

enum class LampState {
    NothingYet,   // red since the start: no controller found yet
    Busy,         // blinking red and yellow: an operation runs
    Succeeded,    // yellow
    Failed,       // red
};

// The status lamp: its colour and what it means.
QString lampDescription(LampState state, int language);
// Input lamp `input` (1..4): yellow when the input is on, white when off.
QString inputLampDescription(int input, bool on, int language);
// chkLock: what ticking it does to the scan.
QString lockDescription(int language);
