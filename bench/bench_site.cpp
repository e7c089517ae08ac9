// qx530ctl discover --site over 128 network places, as a user runs it. Each
// place is a raw TCP port of this benchmark on 127.0.0.1 with one controller
// behind it: most stay silent, a few answer. Every place is checked at once,
// so the 128 should take about what one silent place takes alone; while all
// 128 wait in vain the program should hardly use the processor (taken also
// over a longer wait, every place asked at all twelve settings, where the
// start of 128 threads and connections weighs less), and its memory should
// stay bounded. The cases take turns for a few rounds and each
// time is the median of its runs (the machine may be shared). Every run's
// result is checked: a fast run that found the wrong thing is no figure.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/line_settings.h"
#include "bench_support.h"
#include "ctl_child.h"
#include "link/frame.h"
#include "ratio_report.h"
#include "sim/controller_model.h"

namespace {

constexpr int Rounds = 3;
constexpr std::size_t Places = 128;
constexpr int Setting = 5;   // every place's line setting, as its file gives it
const std::string ControllerId = "01";

// Raw TCP ports on 127.0.0.1, one a place, all served by one thread of this
// process: a connection to a silent place takes the request and says
// nothing; one to an answering place has a controller behind it that answers
// a request frame (SOH .. CR) as soon as it has come whole.
class PlaceServers {
public:
    explicit PlaceServers(std::size_t count) {
        if (pipe2(wake_, O_CLOEXEC) != 0) fail("no pipe");
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 4) != 0 ||
                getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
                fail("no listening port on 127.0.0.1");
            listeners_.push_back(Listener{fd, ntohs(address.sin_port), nullptr});
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~PlaceServers() {
        const char stop = 0;
        if (write(wake_[1], &stop, 1) != 1) std::perror("the servers did not hear the stop");
        thread_.join();
        for (const Listener& listener : listeners_) close(listener.fd);
        for (const auto& [fd, connection] : connections_) close(fd);
        close(wake_[0]);
        close(wake_[1]);
    }

    // Place `index` answers as a controller with the given serial number;
    // set before any run.
    void answerAt(std::size_t index, const std::string& serial) {
        sim::Identity identity;
        identity.controllerId = ControllerId;
        identity.serial = serial;
        models_.push_back(std::make_unique<sim::ControllerModel>(identity, Setting));
        listeners_[index].model = models_.back().get();
    }
    unsigned short port(std::size_t index) const { return listeners_[index].port; }

private:
    struct Listener {
        int fd;
        unsigned short port;
        sim::ControllerModel* model;   // null: silent
    };
    struct Connection {
        sim::ControllerModel* model;
        std::vector<uint8_t> request;
    };

    [[noreturn]] static void fail(const char* what) {
        std::perror(what);
        std::exit(1);
    }

    void serve() {
        for (;;) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
            for (const Listener& listener : listeners_) watched.push_back({listener.fd, POLLIN, 0});
            for (const auto& [fd, connection] : connections_) watched.push_back({fd, POLLIN, 0});
            if (poll(watched.data(), watched.size(), -1) < 0) continue;
            if (watched[0].revents) return;
            for (std::size_t i = 0; i < listeners_.size(); ++i)
                if (watched[1 + i].revents & POLLIN) {
                    const int fd = accept4(listeners_[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0) connections_[fd] = Connection{listeners_[i].model, {}};
                }
            for (std::size_t i = 1 + listeners_.size(); i < watched.size(); ++i)
                if (watched[i].revents) take(watched[i].fd);
        }
    }

    // What a connection sent: requests answered, an end closes it.
    void take(int fd) {
        uint8_t buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            close(fd);
            connections_.erase(fd);
            return;
        }
        Connection& connection = connections_[fd];
        if (!connection.model) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == SOH) connection.request.clear();
            connection.request.push_back(buffer[i]);
            if (buffer[i] == CR && connection.request.front() == SOH) answer(fd, connection);
        }
    }

    static void answer(int fd, Connection& connection) {
        sim::Request request = sim::requestOf(connection.request);
        connection.request.clear();
        request.baud = parseLineSettings(LineSettings[Setting])->baud;
        request.time = std::chrono::system_clock::now();
        const sim::Answer answer = connection.model->answer(request);
        if (!answer.accepted) return;
        const std::vector<uint8_t> frame = buildReplyFrame(answer.reply);
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            std::perror("a reply was not written whole");
    }

    std::vector<Listener> listeners_;
    std::vector<std::unique_ptr<sim::ControllerModel>> models_;
    std::map<int, Connection> connections_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

using Run = CtlChildRun;

// qx530ctl discover --site FILE --json with the configuration folder under `home`.
Run discoverSite(const std::string& home, const std::string& siteFile) {
    return runCtlChild(QX_CTL_PATH, home, {"discover", "--site", siteFile, "--json"});
}

std::string placeName(std::size_t index) { return "Door " + std::to_string(index + 1); }

// A case measured: its site file, which of its places answer, its runs.
struct Case {
    const char* name;
    std::size_t places;
    std::vector<std::size_t> answering;
    bool lineGiven = true;   // else each place is asked by its ID at all twelve settings
    std::string siteFile;
    std::vector<double> seconds;
    double cpu = 0, wall = 0, peakMb = 0;

    void write(const std::string& folder, const PlaceServers& servers) {
        siteFile = folder + "/" + std::to_string(places) + "-" + std::to_string(answering.size()) +
                   (lineGiven ? "" : "-every-setting") + ".toml";
        std::ofstream file(siteFile);
        for (std::size_t i = 0; i < places; ++i)
            file << "[[place]]\nname = \"" << placeName(i) << "\"\nport = \"socket://127.0.0.1:" << servers.port(i)
                 << (lineGiven ? "\"\nline = \"" + std::string(LineSettings[Setting]) : std::string())
                 << "\"\nid = \"" << ControllerId << "\"\n\n";
    }

    // One run; a run that did not report every place as it should ends the
    // benchmark with what it printed.
    void run(const std::string& home) {
        const Run done = discoverSite(home, siteFile);
        bool right = true;
        for (std::size_t i = 0; i < places; ++i) {
            const bool answers = std::find(answering.begin(), answering.end(), i) != answering.end();
            const std::string line = "\"event\":\"place\",\"place\":\"" + placeName(i) + "\",\"status\":\"" +
                                     (answers ? "found" : "silent") + "\"";
            right = right && done.out.find(line) != std::string::npos;
        }
        if (!right) {
            std::printf("discover --site, %s: not every place as expected, output:\n%s", name, done.out.c_str());
            std::exit(1);
        }
        seconds.push_back(done.seconds);
        cpu += done.cpuSeconds;
        wall += done.seconds;
        peakMb = std::max(peakMb, done.peakMb);
    }
    double medianSeconds() {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }
};

}  // namespace

int main() {
    BenchFolder folder;
    PlaceServers silentServers(Places);
    PlaceServers mixedServers(Places);
    // Four places answer, spread over the file.
    const std::vector<std::size_t> answering = {3, 40, 77, 120};
    for (const std::size_t index : answering) mixedServers.answerAt(index, "0000" + std::to_string(1000 + index));

    Case one{"1 silent place", 1, {}, true, {}, {}};
    Case silent{"128 silent places", Places, {}, true, {}, {}};
    Case mixed{"4 controllers among 128 places", Places, answering, true, {}, {}};
    // The processor's share is taken over a longer wait, where starting 128
    // threads and connections weighs less: each place asked at every setting
    // (about nine seconds).
    Case waiting{"128 silent places, every setting", Places, {}, false, {}, {}};
    one.write(folder.home(), silentServers);
    silent.write(folder.home(), silentServers);
    mixed.write(folder.home(), mixedServers);
    waiting.write(folder.home(), silentServers);

    // The cases take turns, so that a machine busy for a while slows each alike.
    for (int round = 0; round < Rounds; ++round)
        for (Case* measured : {&one, &silent, &mixed, &waiting}) measured->run(folder.home());

    // A silent place by its ID at its line setting: two tries of the
    // identification, each a 100 ms pause, the request's own pauses (31 ms)
    // and the reply time (200 ms).
    constexpr double FixedMs = 2 * (100 + 31 + 200);
    const double alone = one.medianSeconds();
    reportAgainstFloor("discover --site: 1 silent network place (median)", alone * 1000, FixedMs, "ms");
    reportRatio("discover --site: 128 silent places / 1 place (medians)", silent.medianSeconds() / alone, 1.25, "x");
    reportRatio("discover --site: 4 controllers among 128 places / 1 place", mixed.medianSeconds() / alone, 1.25,
                "x");
    reportRatio("discover --site: 128 silent places, processor / wall time", silent.cpu / silent.wall, 0.10, "cpu");
    reportRatio("discover --site: 128 places, 12 settings, processor / wall", waiting.cpu / waiting.wall, 0.10,
                "cpu");
    // 128 threads with their stacks touched only as deep as they go, 128
    // connections and the program's own libraries: well under 64 MB.
    reportRatio("discover --site: 128 places, largest resident memory",
                std::max({silent.peakMb, mixed.peakMb, waiting.peakMb}), 64.0, "MB");
    return 0;
}
