#pragma once
// Which device a COM number stands for.
#include <string>

// The device of COM port n (1..16). When the folder ports/ exists in the
// configuration folder it is the whole map: the target of ports/COMn, empty
// text when there is no such link. Otherwise the automatic map of the serial
// devices under $QX530_SYSTEM_ROOT (see com_map.h), read afresh at each call;
// empty text when no device has that number. Out of range: empty text.
// A caller that wants numbers to hold for the whole run even when com-numbers
// cannot be written keeps a ComPortMap instead.
std::string comDevicePath(int portNumber, const std::string& configDir);
