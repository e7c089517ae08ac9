#include "transport/network_claim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// flock() on a file in the runtime folder: released by the system with the
// process, so a crash leaves no stale claim.
class FileClaim final : public NetworkClaim {
public:
    explicit FileClaim(int fd) : fd_(fd) {}
    ~FileClaim() override {
        (void)::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

private:
    int fd_;
};

std::string claimFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime ? runtime : "/tmp";
}

}  // namespace

NetworkClaimResult claimNetworkPort(const std::string& host, unsigned port) {
    NetworkClaimResult result;
    const std::string path = claimFolder() + "/" + networkClaimName(host, port) + ".lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        result.systemText = path + ": " + std::strerror(errno);
        return result;
    }
    // Each open is a claim of its own, so a second claim in this very process
    // is refused as one from another process is.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        result.inUse = error == EWOULDBLOCK;
        if (!result.inUse) result.systemText = path + ": " + std::strerror(error);
        return result;
    }
    result.claim = std::make_unique<FileClaim>(fd);
    return result;
}
