#pragma once
// What discovery and the holder search make of the text they read from /sys,
// /dev and /proc, as functions of that text: nothing here opens a file or
// follows a link, so that any text at all can be tried against them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small sysfs attribute as read (at most a page): its first line without
// the line end and without trailing blanks.
std::string sysfsAttributeValue(std::string_view raw);

// What an entry name of /sys/class/tty is, before anything else is read.
enum class TtyNameKind {
    NotSerial,    // a virtual console, the console, the pty master, a dot entry
    Onboard,      // ttyS<k>: an on-board port whose type attribute tells if a UART is there
    Other,        // any other tty: serial when it has a device entry
};

struct TtyName {
    TtyNameKind kind = TtyNameKind::NotSerial;
    int onboardIndex = 0;   // k of ttyS<k>, for Onboard only
};

// ttyS<k> counts as on-board only as the kernel writes it: k without leading
// zeros and below MaxOnboardIndex; any other name is an ordinary tty.
constexpr int MaxOnboardIndex = 1000000;
TtyName classifyTtyName(std::string_view name);

// The type attribute of a ttyS: the 8250 driver's placeholders, with no UART
// behind them, read 0.
bool onboardUartPresent(std::string_view typeRaw);

// The last part of a link's target ("../../ttyUSB0" -> "ttyUSB0"): the device
// a /dev/serial link names, or the driver a device's driver link names.
std::string linkTargetName(std::string_view target);

// The links of a /dev/serial folder as (link name, target) pairs -> for each
// device the link names point at, one link name: the smallest, so that the
// choice does not depend on the order the folder was read in.
std::map<std::string, std::string> serialLinkNames(const std::vector<std::pair<std::string, std::string>>& links);

// /proc/<pid>/comm as read: the program name without its line end.
std::string commProgramName(std::string_view raw);

// The pid of a /proc entry name: all digits and a positive int; nullopt
// for anything else (self, sys, 0, a number too large for a pid).
std::optional<int> procEntryPid(std::string_view name);

// What /proc/<pid>/fdinfo/<fd> tells of the descriptor: the index N of the
// pseudo-terminal whose master it is ("tty-index:", on /dev/ptmx only; the
// slave is /dev/pts/N), and whether a lock (flock, fcntl) is held through it.
struct FdInfo {
    std::optional<int> ttyIndex;
    bool locked = false;
};
FdInfo parseFdInfo(std::string_view text);

// The pid in a UUCP-style lock file as read (at most LockFileReadSize bytes):
// ASCII digits after optional spaces (the usual "%10d\n"), or, in the oldest
// form, exactly 4 bytes of binary number in this machine's byte order. 0 when
// the text holds no positive pid that fits in an int.
constexpr std::size_t LockFileReadSize = 32;
int lockFilePid(std::string_view raw);
