#include "link/port_holders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "link/port_discovery.h"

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

bool isPid(const char* name) {
    if (!*name) return false;
    for (const char* c = name; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    return true;
}

std::string programName(const std::string& processFolder) {
    const int fd = ::open((processFolder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return {};
    std::string name(buffer, static_cast<std::size_t>(n));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// The pid in a UUCP-style lock file: ASCII digits (the usual form) or, in the
// oldest form, a 4-byte binary number. 0 when neither.
int lockFilePid(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n == 4 && !std::isdigit(static_cast<unsigned char>(buffer[0])) && buffer[0] != ' ') {
        int32_t binary = 0;
        std::memcpy(&binary, buffer, sizeof binary);
        return binary > 0 ? binary : 0;
    }
    if (n <= 0) return 0;
    const std::string text(buffer, static_cast<std::size_t>(n));
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos || !std::isdigit(static_cast<unsigned char>(text[start]))) return 0;
    return std::atoi(text.c_str() + start);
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
            const int pid = lockFilePid(underRoot(root, std::string(folder) + "/LCK.." + name));
            if (pid <= 0) continue;
            const std::string process = procFolder + "/" + std::to_string(pid);
            if (!fs::exists(process, ec)) continue;
            if (std::none_of(holders.begin(), holders.end(), [&](const PortHolder& h) { return h.pid == pid; }))
                holders.push_back({pid, programName(process), pid == ::getpid()});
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
        if (!isPid(process->d_name)) continue;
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
        std::vector<std::string> heldHere;
        while (const dirent* fd = fds.next()) {
            if (fd->d_name[0] == '.') continue;
            char target[4096];
            const ssize_t n = ::readlink((fdFolder + fd->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0) continue;
            const auto found = askedFor.find(std::string(target, static_cast<std::size_t>(n)));
            if (found == askedFor.end()) continue;
            for (const std::string& path : found->second)
                if (std::find(heldHere.begin(), heldHere.end(), path) == heldHere.end()) heldHere.push_back(path);
        }
        const int pid = std::atoi(process->d_name);
        for (const std::string& path : heldHere) scan.holders[path].push_back({pid, program, pid == ::getpid()});
    }
    addLockFileHolders(scan, root, procFolder);
    return scan;
}
