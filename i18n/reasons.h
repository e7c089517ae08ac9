#pragma once
// The reason of a failure as the person reads it, in the window's three
// languages (0 English, 1 simplified, 2 traditional Chinese; any other number
// reads as English), with what to do about it.
#include <QString>
#include <vector>

#include "i18n/failures.h"
#include "ops/sequences.h"

// The device first when the failure names one, then what happened and what
// to do:
// "COM3 = /dev/ttyUSB0 (FT232R, A50285BI): permission denied. The device
//  belongs to group dialout: add yourself with `sudo usermod -aG dialout
//  $USER`, then log out and in again."
// Empty when nothing failed.
QString reasonText(const LinkFailure& failure, int language);
// "COM 7 of 16, setting 3 of 12"
QString scanProgressText(int comNo, int settingNo, int language);

// How the port list's COM numbers are given: by hand (the links in
// <configDir>/ports), as the system numbers them, or automatically (kept in
// <configDir>/com-numbers, or with nothing kept yet: no such file to name).
enum class PortNumbering { ByHand, BySystem, Automatic, AutomaticNoneKept };
// The port list's first line: "COM ports by hand: the links in /home/u/.config/qx530/ports"
QString portNumberingText(PortNumbering numbering, const std::string& configDir, int language);
// "no serial ports found: plug in ...", with what to do.
QString noPortsText(int language);
// A scan or discover where no COM number from 1 to 16 has a device, with what to do.
QString noNumberedPortText(int language);

// qx530config without a display: what is missing, and that qx530ctl does the
// same work without one. Ends with a newline.
QString noDisplayText(int language);
