#pragma once
// COM numbers for the serial devices present, Windows fashion: an on-board
// ttyS<k> is COM<k+1> (and on Windows each port keeps the number the system
// gave it, none when that is above 16); every other device keeps the number
// remembered for its identity, or gets the lowest free one the first time it
// is seen. Pure: the remembered numbers come in and go out as values; reading
// and writing them is com_numbers_file's business.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports/port_discovery.h"

constexpr int FirstComNumber = 1;
constexpr int LastComNumber = 16;

// Remembered assignments: COM number -> device identity.
using ComNumbers = std::map<int, std::string>;

// The text of com-numbers: one "COMn identity" a line, by number.
std::string formatComNumbers(const ComNumbers& numbers);

// An identity that com-numbers can hold and read back as written: one word
// of printable characters, no blank and no control character (a trailing CR
// would be taken for a line end, a line break would cut the line in two).
bool storableIdentity(const std::string& identity);

// Reads that text back. Blank lines are allowed; anything else that is not
// "COMn identity" with n in 1..16 and a storable identity, a number or an
// identity given twice, makes the whole text unusable (nullopt).
std::optional<ComNumbers> parseComNumbers(const std::string& text);

struct ComAssignment {
    std::vector<std::optional<int>> numbers;   // per device, in the order given; nullopt: none free
    ComNumbers remembered;                     // what to remember from now on
    bool changed = false;                      // remembered differs from what came in
};

// Numbers the devices. Devices with no remembered number are served in the
// order given (discovery gives natural kernel-name order). Numbers remembered
// for devices that are not present stay theirs. A remembered number that an
// on-board port now holds is given up and the device numbered afresh. A device
// first seen before its /dev/serial links existed, and remembered by its kernel
// or by-path name, keeps that number under its by-id name. A device whose
// identity com-numbers cannot hold, or holds already for another device, gets
// a number for this call only, so that the file stays readable for all the others.
ComAssignment assignComNumbers(const std::vector<SerialDevice>& devices, const ComNumbers& remembered);
