#pragma once
// Whether a serial device can be opened now, and if not, why. Looking must
// not disturb a port in use (by this program or another): the answer comes
// from stat/access and the /proc scan, and only when those leave it open from
// an open that is closed at once.
#include <string>
#include <vector>

#include "link/link_error.h"
#include "transport/port_holders.h"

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

// The verdict from the facts alone, as a failure of opening the device: none
// when it can be opened now; NoSuchPort when it is missing; PermissionDenied
// with its group; PortInUse with its holders, or ModemManager likely; or
// SystemError with the system's words.
LinkFailure judgePortAvailability(const PortFacts& facts);

// Gathers the facts for a device (holders from a scan made beforehand for all
// the devices asked about) and judges them.
LinkFailure checkPortAvailability(const std::string& devicePath, const HolderScan& scan);

// ModemManager holds the port, or likely does: it examines newly plugged
// modem-like devices for some seconds.
bool modemManagerHolds(const LinkFailure& failure);

// Adds what the port's availability knows to a failed open of the same kind:
// who holds it, or which group may open it. Facts the open found itself stay.
void addPortFacts(LinkFailure& failure, const LinkFailure& availability);
