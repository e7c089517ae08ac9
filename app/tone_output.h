#pragma once
// The platform's sound output behind Beep: one file per platform.

// Plays a tone of that frequency and length and returns when it has ended.
// False when no tone could be played (no sound device); the caller then
// waits out the time itself.
bool playTone(int frequencyHz, int durationMs);
