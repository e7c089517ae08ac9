// What a COM number opens is decided by the resolver from the configuration
// folder it is given, whatever the environment names: a network port that
// network-ports gives the number first, then the by-hand map of ports/.
// What a device given by name (qx530ctl --device) or a COM number resolved
// once (discover, several places) opens waits as the link says: a stop ends the wait for
// a device server that refuses right after this process closed it, instead
// of the two seconds a refusal then gets. The server is a port on the
// loopback that nothing listens on.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "link/link.h"
#include "ports/port_resolver.h"
#include "transport/own_closes.h"

namespace {

// A loopback port that refuses: bound for a moment to learn a free number.
uint16_t refusingPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) close(fd);
        return 0;
    }
    close(fd);
    return ntohs(address.sin_port);
}

}  // namespace

TEST(DeviceOpeners, StopEndsTheWaitForAServerThatRefusesAfterOurClose) {
    struct Case {
        const char* name;
        bool byComNumber;   // the resolved map's opener, else --device's
        bool stop;
        LinkError error;
        long long minMs, maxMs;
    };
    const Case cases[] = {
        {"--device, stopped", false, true, LinkError::Stopped, 0, 1000},
        {"a COM number of the map, stopped", true, true, LinkError::Stopped, 0, 1000},
        {"--device, not stopped: refused after the grace time", false, false, LinkError::ConnectionRefused,
         OwnCloseGraceMs - 100, OwnCloseGraceMs + 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t port = refusingPort();
        ASSERT_NE(port, 0);
        const std::string url = "socket://127.0.0.1:" + std::to_string(port);
        noteOwnClose("127.0.0.1", port);

        Link link(systemLinkClock());
        if (c.byComNumber) {
            PortReport report;
            PortReportEntry entry;
            entry.comNumber = 5;
            entry.devicePath = url;
            entry.network = true;
            entry.serversLineSetting = true;
            report.entries.push_back(entry);
            link.setOpener(mappedPortOpener(report, 5));
        } else {
            link.setOpener(deviceOpener(url));
        }
        int checks = 0;
        if (c.stop) link.setStopCheck([&checks] { return ++checks > 2; });

        const auto start = std::chrono::steady_clock::now();
        const LinkFailure failure = link.open(5, "9600,n,8,1");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(failure.error, c.error);
        EXPECT_GE(took, c.minMs);
        EXPECT_LE(took, c.maxMs);
    }
}

TEST(PortResolver, DecidesFromTheFolderItIsGivenNetworkPortsFirst) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qx-resolver-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    int master = -1, slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const uint16_t refusing = refusingPort();
    ASSERT_NE(refusing, 0);
    fs::create_directories(folder / "ports");
    fs::create_symlink(name, folder / "ports" / "COM3");
    fs::create_symlink(name, folder / "ports" / "COM5");
    std::ofstream(folder / "network-ports") << "COM5 socket://127.0.0.1:" << refusing << "\n";
    // The environment's folder says nothing of these numbers.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/nonexistent-config-home", 1);

    struct Case {
        const char* name;
        int comNo;
        LinkError error;
    };
    const Case cases[] = {
        {"the map's link", 3, LinkError::None},
        {"network-ports before the map", 5, LinkError::ConnectionRefused},
        {"in neither", 4, LinkError::NoSuchPort},
    };
    const PortResolver resolver(folder.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link(systemLinkClock());
        link.setOpener(resolver.opener());
        EXPECT_EQ(link.open(c.comNo, "9600,n,8,1").error, c.error);
    }

    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ::close(slave);
    ::close(master);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
