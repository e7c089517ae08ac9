#pragma once
// Which programs hold a device open, as far as /proc and the lock files tell: a
// process whose fd folder cannot be read (another user's, without root) tells
// nothing unless it left a lock file.
#include <map>
#include <string>
#include <vector>

#include "link/port_holder.h"

struct HolderScan {
    std::map<std::string, std::vector<PortHolder>> holders;   // device path as asked -> holders
    bool complete = true;              // every process's fd folder could be read
    bool modemManagerRunning = false;  // a process named ModemManager exists
};

// One pass over <root>/proc/*/fd for all the devices asked about, then their
// lock files in <root>/run/lock and <root>/var/lock. A device is matched by its
// path and by the path its links lead to.
HolderScan scanPortHolders(const std::vector<std::string>& devicePaths, const std::string& root);
