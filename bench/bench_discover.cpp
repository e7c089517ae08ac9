// qx530ctl discover as a user runs it. Every COM number is worked on at once,
// so 16 ports where nothing answers at any line setting should take about
// what one such port takes alone, and so should 16 ports with controllers on
// four of them; while all 16 wait in vain the program should hardly use the
// processor. The cases take turns for a few rounds and each time is the
// median of its runs (the machine may be shared). Every run's result is
// checked: a fast run that found the wrong thing is no figure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_support.h"
#include "ctl_child.h"
#include "ratio_report.h"

namespace {

constexpr int Rounds = 3;

using Run = CtlChildRun;

// qx530ctl discover --json with the configuration folder under `home`.
Run discoverOnce(const std::string& home) { return runCtlChild(QX_CTL_PATH, home, {"discover", "--json"}); }

// How many controllers a run reported, and whether at these COM numbers.
bool foundExactly(const Run& run, const std::vector<int>& comNumbers) {
    std::size_t found = 0;
    for (std::size_t at = 0; (at = run.out.find("\"event\":\"controller\"", at)) != std::string::npos; ++at) ++found;
    for (int com : comNumbers)
        if (run.out.find("\"event\":\"controller\",\"com\":" + std::to_string(com) + ",") == std::string::npos)
            return false;
    return found == comNumbers.size();
}

// A case measured: its ports, the controllers discover must find, its runs.
struct Case {
    const char* name;
    std::vector<int> expected;
    BenchFolder folder;
    std::vector<double> seconds;
    double cpu = 0, wall = 0;

    // One run; a run that did not find what it should ends the benchmark
    // with what it printed.
    void run() {
        const Run done = discoverOnce(folder.home());
        const int wantedStatus = expected.empty() ? 1 : 0;
        if (done.status != wantedStatus || !foundExactly(done, expected)) {
            std::printf("discover, %s: exit %d (wanted %d), output:\n%s", name, done.status, wantedStatus,
                        done.out.c_str());
            std::exit(1);
        }
        seconds.push_back(done.seconds);
        cpu += done.cpuSeconds;
        wall += done.seconds;
    }
    double medianSeconds() {
        std::sort(seconds.begin(), seconds.end());
        return seconds[seconds.size() / 2];
    }
};

// A controller that never answers the find: nothing attached, as far as
// discover can tell, at every line setting.
void silentAt(BenchFolder& folder, int com) { folder.add(com, 5).setBehaviour("AC", {sim::Fault::Silent, 0, -1}); }

}  // namespace

int main() {
    Case one{"1 silent port", {}, {}, {}};
    silentAt(one.folder, 1);
    Case all{"16 silent ports", {}, {}, {}};
    for (int com = 1; com <= 16; ++com) silentAt(all.folder, com);
    // Controllers at four different line settings, each found at the first
    // setting of its speed; the others silent.
    Case mixed{"4 controllers among 16 ports", {2, 7, 11, 16}, {}, {}};
    const int settings[] = {0, 5, 8, 11};
    for (int com = 1; com <= 16; ++com) {
        const auto at = std::find(mixed.expected.begin(), mixed.expected.end(), com);
        if (at == mixed.expected.end()) silentAt(mixed.folder, com);
        else mixed.folder.add(com, settings[at - mixed.expected.begin()]);
    }

    // The cases take turns, so that a machine busy for a while slows each alike.
    for (int round = 0; round < Rounds; ++round)
        for (Case* measured : {&one, &all, &mixed}) measured->run();

    // Twelve settings, two finds each: the request's own pauses (31 ms) and
    // the reply time (200 ms).
    constexpr double FixedMs = 12 * 2 * (31 + 200);
    const double alone = one.medianSeconds();
    reportAgainstFloor("discover: 1 silent port, 12 settings (median)", alone * 1000, FixedMs, "ms");
    reportRatio("discover: 16 silent ports / 1 silent port (medians)", all.medianSeconds() / alone, 1.15, "x");
    reportRatio("discover: 16 silent ports, processor time / wall time", all.cpu / all.wall, 0.10, "cpu");
    reportRatio("discover: 4 controllers among 16 ports / 1 silent port", mixed.medianSeconds() / alone, 1.15, "x");
    return 0;
}
