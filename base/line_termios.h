#pragma once
// A parsed line setting on a POSIX terminal's termios.
#include <termios.h>

#include "base/line_settings.h"

// Raw mode, the speed, the parity, 8 data bits, 1 stop bit, no flow control,
// receiver on, modem control lines ignored. False when the speed has no
// termios constant (the attributes are then left untouched).
bool applyLineSetting(termios& tio, const LineSetting& setting);

// The baud rate a termios speed constant stands for, or 0.
int baudFromSpeed(speed_t speed);
