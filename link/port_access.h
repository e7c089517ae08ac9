#pragma once
// Whether a serial device can be opened now, and if not, why and what fixes
// it. Looking must not disturb a port in use (by this program or another):
// the answer comes from stat/access and the /proc scan, and only when those
// leave it open from an open that is closed at once.
#include <string>
#include <vector>

#include "link/port_holders.h"

enum class PortState {
    Ready,
    PermissionDenied,   // the user lacks the device's group
    InUse,              // another program holds it
    Missing,            // no such device (unplugged, or a link to nothing)
    Unusable,           // anything else the system refuses, with its own text
};

// "minicom (pid 4242), this program (qx530config, pid 977)"
std::string holderNames(const std::vector<PortHolder>& holders);

// "ready", "permission-denied", "in-use", "missing", "unusable"
const char* portStateName(PortState state);

struct PortAvailability {
    PortState state = PortState::Missing;
    std::string group;               // PermissionDenied: the device's group
    std::string fixCommand;          // PermissionDenied: sudo usermod -aG GROUP $USER
    bool newLoginNeeded = false;     // PermissionDenied: the fix takes effect at the next login
    std::vector<PortHolder> holders; // InUse: who holds it, where /proc tells
    bool modemManager = false;       // InUse: ModemManager holds it, or is running and likely does
    std::string reason;              // one line for the user
};

// What the system says about one device; gathered by checkPortAvailability,
// filled by hand in tests.
struct PortFacts {
    bool exists = false;
    int accessError = 0;               // errno of access(R_OK|W_OK), 0 when allowed
    std::string group;                 // the group owning the device node
    bool userListedInGroup = false;    // /etc/group lists the user there (a login ago or not)
    std::vector<PortHolder> holders;
    bool holderScanComplete = true;
    bool modemManagerRunning = false;
    int trialOpenError = 0;            // errno of the trial open or lock, 0 when fine or not tried
};

// The verdict from the facts alone.
PortAvailability judgePortAvailability(const PortFacts& facts);

// Gathers the facts for a device (holders from a scan made beforehand for all
// the devices asked about) and judges them.
PortAvailability checkPortAvailability(const std::string& devicePath, const HolderScan& scan);
