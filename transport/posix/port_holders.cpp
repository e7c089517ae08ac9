#include "transport/port_holders.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "transport/system_root.h"
#include "transport/system_text.h"

namespace fs = std::filesystem;

namespace {

// Closes a directory stream on every path out.
class DirStream {
public:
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

// The first bytes of a small file of /proc or a lock file, at most limit of
// them, in one read; empty when it cannot be read.
std::string readStart(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string text(limit, '\0');
    const ssize_t n = ::read(fd, text.data(), limit);
    ::close(fd);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

std::string programName(const std::string& processFolder) {
    const std::string raw = readStart(processFolder + "/comm", 64);
    return raw.empty() ? std::string() : commProgramName(raw);
}

// /proc/<pid>/fdinfo/<fd>, as much of it as says what the descriptor is.
FdInfo fdInfo(const std::string& processFolder, const char* fd) {
    return parseFdInfo(readStart(processFolder + "/fdinfo/" + fd, 4096));
}

bool isPtyMaster(std::string_view target) { return target == "/dev/ptmx" || target == "/dev/pts/ptmx"; }

// "/dev/pts/N" -> N
std::optional<int> ptySlaveIndex(std::string_view target) {
    constexpr std::string_view prefix = "/dev/pts/";
    if (target.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view number = target.substr(prefix.size());
    if (number == "0") return 0;
    return procEntryPid(number);   // the same rule: digits, positive, an int
}

// The pid a UUCP-style lock file names; 0 when none.
int lockFileHolder(const std::string& path) {
    const std::string raw = readStart(path, LockFileReadSize);
    return raw.empty() ? 0 : lockFilePid(raw);
}

// Terminal programs (minicom, picocom, cu) announce their port with a lock
// file /run/lock/LCK..<name> holding their pid. It names a holder that the fd
// scan cannot see when the process belongs to another user; a lock whose
// process has ended is stale and ignored.
void addLockFileHolders(HolderScan& scan, const std::string& root, const std::string& procFolder) {
    for (auto& [path, holders] : scan.holders) {
        std::error_code ec;
        const fs::path real = fs::canonical(path, ec);
        const std::string name = (ec ? fs::path(path) : real).filename().string();
        for (const char* folder : {"run/lock", "var/lock"}) {
            const std::string lockFile = underRoot(root, std::string(folder) + "/LCK.." + name);
            const int pid = lockFileHolder(lockFile);
            if (pid <= 0) continue;
            const std::string process = procFolder + "/" + std::to_string(pid);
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
        if (askedFor.empty()) continue;

        DirStream fds(folder + "/fd");
        if (!fds) {
            // Gone meanwhile, or another user's process without root.
            if (fds.error() != ENOENT) scan.complete = false;
            continue;
        }
        const std::string fdFolder = folder + "/fd/";
        // What the process holds of the devices asked about: per device, the
        // pseudo-terminal it is when it is one and whether a lock is held on it.
        struct Held {
            std::string path;
            std::optional<int> ptyIndex;
            bool locked = false;
        };
        std::vector<Held> heldHere;
        std::vector<int> masters;   // the pseudo-terminals this process is the far end of
        while (const dirent* fd = fds.next()) {
            if (fd->d_name[0] == '.') continue;
            char target[4096];
            const ssize_t n = ::readlink((fdFolder + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            const std::string_view targetText(target, static_cast<std::size_t>(n));
            if (isPtyMaster(targetText)) {
                if (const auto index = fdInfo(folder, fd->d_name).ttyIndex) masters.push_back(*index);
                continue;
            }
            const auto found = askedFor.find(std::string(targetText));
            if (found == askedFor.end()) continue;
            const std::optional<int> ptyIndex = ptySlaveIndex(targetText);
            // Only a pseudo-terminal's holder is ever let off below; only then is its lock looked at.
            const bool locked = ptyIndex && fdInfo(folder, fd->d_name).locked;
            for (const std::string& path : found->second) {
                auto held = std::find_if(heldHere.begin(), heldHere.end(), [&](const Held& h) { return h.path == path; });
                if (held == heldHere.end()) held = heldHere.insert(heldHere.end(), Held{path, ptyIndex, false});
                held->locked = held->locked || locked;
            }
        }
        for (const Held& held : heldHere) {
            // The far end of a pseudo-terminal (a simulator, socat) keeps its
            // slave open so that the line stays up; without a lock on it, that
            // takes nothing from a program that opens the port.
            const bool farEnd = held.ptyIndex && !held.locked &&
                                std::find(masters.begin(), masters.end(), *held.ptyIndex) != masters.end();
            if (!farEnd) scan.holders[held.path].push_back({*pid, program, *pid == ::getpid()});
        }
    }
    addLockFileHolders(scan, root, procFolder);
    return scan;
}
