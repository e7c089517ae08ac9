#include "transport/port_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The group of the device node and whether the user is in it, by /etc/group
// or as the primary group.
void readGroupFacts(const struct stat& info, PortFacts& facts) {
    if (const group* owner = ::getgrgid(info.st_gid)) {
        facts.group = owner->gr_name;
        if (const passwd* user = ::getpwuid(::getuid())) {
            facts.userListedInGroup = user->pw_gid == info.st_gid;
            for (char** member = owner->gr_mem; member && *member && !facts.userListedInGroup; ++member)
                facts.userListedInGroup = std::strcmp(*member, user->pw_name) == 0;
        }
    } else {
        facts.group = std::to_string(info.st_gid);
    }
}

// Opens and closes at once, without becoming the controlling terminal and
// without waiting for carrier. Reached only when nobody is known to hold the
// device, so a holder we cannot see is the only one it can meet; the lock is
// dropped with the descriptor.
int trialOpen(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

LinkFailure checkPortAvailability(const std::string& devicePath, const HolderScan& scan) {
    PortFacts facts;
    struct stat info {};
    facts.exists = !devicePath.empty() && ::stat(devicePath.c_str(), &info) == 0;
    if (!facts.exists) return judgePortAvailability(facts);

    readGroupFacts(info, facts);
    facts.accessError = ::access(devicePath.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
    if (const auto found = scan.holders.find(devicePath); found != scan.holders.end()) facts.holders = found->second;
    facts.holderScanComplete = scan.complete;
    facts.modemManagerRunning = scan.modemManagerRunning;
    if (facts.accessError == 0 && facts.holders.empty() && !facts.holderScanComplete)
        facts.trialOpenError = trialOpen(devicePath);
    return judgePortAvailability(facts);
}
