/*
 * Finds which processes hold given devices open, by reading a /proc tree placed under root.
 * scanPortHolders walks every process folder, notes whether ModemManager runs, and matches each fd
 * link against the asked paths and their resolved forms. addLockFileHolders then adds processes
 * named only by UUCP lock files. complete becomes false when /proc cannot be listed or a process's
 * fd folder is refused for a reason other than the process ending. DirStream closes each directory
 * on every way out.
 */
#include "link/port_holders.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "link/port_discovery.h"
#include "link/system_text.h"

namespace fs = std::filesystem;

namespace {

// Closes a directory stream on every path out.
class DirStream {
public:
    // errno is read in the initializer right after opendir, before anything else can change it.
    // This relies on dir_ being declared, and so initialized, before error_.
    explicit DirStream(const std::string& path) : dir_(::opendir(path.c_str())), error_(dir_ ? 0 : errno) {}
    ~DirStream() {
        if (dir_) ::closedir(dir_);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    explicit operator bool() const { return dir_ != nullptr; }
    const dirent* next() { return ::readdir(dir_); }
    int error() const { return error_; }
private:
    DIR* dir_;
    int error_;
};

// Reads at most 64 bytes of comm and leaves the rest to commProgramName. A file that cannot be
// opened or is empty gives an empty name.
std::string programName(const std::string& processFolder) {
    const int fd = ::open((processFolder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return {};
    return commProgramName(std::string_view(buffer, static_cast<std::size_t>(n)));
}

// The pid a UUCP-style lock file names; 0 when none.
int lockFileHolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[LockFileReadSize];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return 0;
    return lockFilePid(std::string_view(buffer, static_cast<std::size_t>(n)));
}

// Terminal programs (minicom, picocom, cu) announce their port with a lock
// file /run/lock/LCK..<name> holding their pid. It names a holder that the fd
// scan cannot see when the process belongs to another user; a lock whose
// process has ended is stale and ignored.
void addLockFileHolders(HolderScan& scan, const std::string& root, const std::string& procFolder) {
    // The lock name comes from the resolved device, so a path such as a /dev/serial/by-id link
    // looks for LCK..ttyUSB0; if resolving fails, the path's own file name is used. run/lock is
    // tried before var/lock, and the first lock that names a live process ends the search, even
    // when its pid is already listed.
    for (auto& [path, holders] : scan.holders) {
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        const std::string name = (ec ? fs::path(path) : real).filename().string();
        for (const char* folder : {"run/lock", "var/lock"}) {
            const std::string lockFile = underRoot(root, std::string(folder) + "/LCK.." + name);
            const int pid = lockFileHolder(lockFile);
            if (pid <= 0) continue;
            const std::string process = procFolder + "/" + std::to_string(pid);
            // A lock whose pid has no process folder is stale, so the next folder is tried.
            if (!fs::exists(process, ec)) continue;
            if (std::none_of(holders.begin(), holders.end(), [&](const PortHolder& h) { return h.pid == pid; }))
                holders.push_back({pid, programName(process), pid == ::getpid(), lockFile});
            break;
        }
    }
}

}  // namespace

HolderScan scanPortHolders(const std::vector<std::string>& devicePaths, const std::string& root) {
    HolderScan scan;
    // What an fd link may read for each device asked about.
    std::map<std::string, std::vector<std::string>> askedFor;
    for (const std::string& path : devicePaths) {
        // Touching the entry makes every asked path appear in the result, even one that nothing
        // holds.
        scan.holders[path];
        askedFor[path].push_back(path);
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        if (!ec && real.string() != path) askedFor[real.string()].push_back(path);
    }

    const std::string procFolder = underRoot(root, "proc");
    DirStream processes(procFolder);
    if (!processes) {
        scan.complete = false;
        return scan;
    }
    while (const dirent* process = processes.next()) {
        const std::optional<int> pid = procEntryPid(process->d_name);
        if (!pid) continue;
        const std::string folder = procFolder + "/" + process->d_name;
        const std::string program = programName(folder);
        if (program == ModemManagerProgram) scan.modemManagerRunning = true;
        // With no devices asked, the walk still runs, only to learn whether ModemManager is
        // running.
        if (askedFor.empty()) continue;

        DirStream fds(folder + "/fd");
        if (!fds) {
            // Gone meanwhile, or another user's process without root.
            if (fds.error() != ENOENT) scan.complete = false;
            continue;
        }
        const std::string fdFolder = folder + "/fd/";
        std::vector<std::string> heldHere;
        while (const dirent* fd = fds.next()) {
            // Skips "." and "..", which are not fd links.
            if (fd->d_name[0] == '.') continue;
            char target[4096];
            // readlink does not add a terminating null, so the target is built from its length n.
            const ssize_t n = ::readlink((fdFolder + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            const auto found = askedFor.find(std::string(target, static_cast<std::size_t>(n)));
            if (found == askedFor.end()) continue;
            // heldHere records each path once per process, even when the process has several fds
            // on the device or two keys lead to the same path.
            for (const std::string& path : found->second)
                if (std::find(heldHere.begin(), heldHere.end(), path) == heldHere.end()) heldHere.push_back(path);
        }
        for (const std::string& path : heldHere) scan.holders[path].push_back({*pid, program, *pid == ::getpid()});
    }
    // Lock files are read after the fd scan so that their pid check can skip holders the scan
    // already found.
    addLockFileHolders(scan, root, procFolder);
    return scan;
}
