#pragma once
// A parsed line setting on a Windows port's DCB.
#include <windows.h>

#include "base/line_settings.h"

// The speed, the parity, 8 data bits, 1 stop bit, binary mode, no flow
// control of either kind, DTR and RTS raised and the modem status lines
// ignored, and no stop of transfers after a line error. Fields that have no
// bearing on these are left as found. False (and the DCB untouched) for a
// speed of 0 or below.
bool applyLineSetting(DCB& dcb, const LineSetting& setting);
