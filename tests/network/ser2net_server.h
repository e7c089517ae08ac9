#pragma once
// ser2net serving one device over RFC 2217 on 127.0.0.1 for as long as the
// object lives, run with a configuration of its own (-n -c FILE, never the
// machine's) that holds no received byte back (chardelay: false). Shared by
// the window tests and the benchmarks that put a network device server in
// front of the simulated controller.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace nettest {

// The TCP port of a loopback socket that nobody listens at now; 0 when none was given.
inline unsigned short freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    unsigned short port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

inline bool listensOnLoopback(unsigned short port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

class Ser2net {
public:
    // The installed program (Debian puts it in /usr/sbin); empty when there is none.
    static std::string program() {
        for (const char* folder : {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"}) {
            const std::string path = std::string(folder) + "/ser2net";
            if (::access(path.c_str(), X_OK) == 0) return path;
        }
        return {};
    }

    Ser2net() {
        char pattern[] = "/tmp/qx-ser2net-XXXXXX";
        if (::mkdtemp(pattern)) folder_ = pattern;
    }
    ~Ser2net() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    // Serves device with the server's own line setting ("9600n81") until a
    // client sets another; false when it did not come to listen within 5 s.
    bool start(const std::string& device, const std::string& defaultSetting) {
        const std::string server = program();
        port_ = freeLoopbackPort();
        if (server.empty() || folder_.empty() || port_ == 0) return false;
        const std::string config = folder_ + "/ser2net.yaml";
        std::ofstream(config) << "connection: &controller\n"
                              << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                              << "  connector: serialdev," << device << "," << defaultSetting << ",local\n"
                              << "  options:\n"
                              << "    kickolduser: false\n"
                              << "    chardelay: false\n"
                              << "    mdns: false\n";
        const int log = ::open((folder_ + "/ser2net.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log < 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child, of a process with threads: only calls safe after fork.
            if (::dup2(log, STDOUT_FILENO) >= 0 && ::dup2(log, STDERR_FILENO) >= 0)
                ::execl(server.c_str(), server.c_str(), "-n", "-c", config.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(log);
        if (pid_ < 0) return false;
        for (int i = 0; i < 100; ++i) {
            if (listensOnLoopback(port_)) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    unsigned short port() const { return port_; }
    std::string url() const { return "rfc2217://127.0.0.1:" + std::to_string(port_); }
    // What the server wrote, to show when it did not start.
    std::string log() const {
        std::ifstream in(folder_ + "/ser2net.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string folder_;
    pid_t pid_ = -1;
    unsigned short port_ = 0;
};

}  // namespace nettest
