// Soak: a DI/DO watch in the window (in this process, offscreen) and one in
// qx530ctl (a child process), each against its own simulated controller, for
// a given time, with faults injected on a schedule. Faults on the output (JC)
// and record (IB) exchanges must be survived; a fault on the poll (PJ) or the
// device vanishing must end the run as a failure, after which the run is
// started again. Prints a line per minute and a verdict at the end; exits 1
// when the verdict fails. Run through bench/soak.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/colours.h"
#include "app/frm_module.h"
#include "app/session.h"
#include "bench_support.h"
#include "trace/trace_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the two simulated controllers live: the window finds the first by a
// scan, qx530ctl is given the second.
constexpr int WindowCom = 3;
constexpr int CtlCom = 4;
constexpr int LineIndex = 5;
// The outputs both watches drive: DO1 and DO3.
constexpr char Outputs[] = "1010";
constexpr int TickedOutputs = 2;
// The fixed pauses of one watch cycle: 20 waits of 2 ms before the poll and
// after each ticked output's exchange, and the write pauses of each exchange.
constexpr double WaitsMs = 20 * 2;
constexpr double CycleFixedMs = WaitsMs + TickedOutputs * (ExchangeFixedMs + WaitsMs) + ExchangeFixedMs;
// A poll that brings a record adds a wait and the IB exchange.
constexpr double RecordFixedMs = WaitsMs + ExchangeFixedMs;
// How long after an injected fault a run-ending one must have ended the run,
// and within which cycles count as across the fault.
constexpr double AnswerWithinS = 5;
constexpr double SettleS = 3;
constexpr uint32_t WrapLeadMs = 30000;
// qx530ctl's memory and descriptors are read this often, from this long
// after its start on.
constexpr int CtlSampleMs = 2000;
constexpr double CtlSettleS = 3;   // --wrap: the link clocks start this long before 2^32

struct Args {
    double minutes = 3;
    double faultEvery = 12;   // seconds between injected faults
    bool wrap = false;
    bool verbose = false;     // every fault and every end of a run, as it happens
};

bool parseArgs(int argc, char** argv, Args& args) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](double& value) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            value = std::strtod(argv[++i], &end);
            return *end == '\0' && value > 0;
        };
        bool ok = true;
        if (arg == "--minutes") ok = number(args.minutes);
        else if (arg == "--fault-every") ok = number(args.faultEvery);
        else if (arg == "--wrap") args.wrap = true;
        else if (arg == "--verbose") args.verbose = true;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr,
                         "usage: bench_soak [--minutes M (3)] [--fault-every S (12)] [--wrap] [--verbose]\n"
                         "  --wrap  start the link clocks %u s before their 32-bit millisecond wrap\n",
                         WrapLeadMs / 1000);
            return false;
        }
    }
    return true;
}

long procStatusKb(const std::string& pid, const char* field) {
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

int openFds(const std::string& pid) {
    const QDir fds(QString::fromStdString("/proc/" + pid + "/fd"));
    return fds.exists() ? static_cast<int>(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size())
                        : -1;
}

// One kind of injected fault.
struct FaultKind {
    const char* name;
    bool endsRun;
    std::function<void(sim::SimController&)> inject;
    bool vanishes = false;   // the harness brings the device back after a while
};

const std::vector<std::string> SimRecords = {"1-20240101000001-0001-00001", "2-20240101000002-0002-00002",
                                             "3-20240101000003-0003-00003"};

// The schedule, in turn; the device vanishing is handled by the harness.
const std::vector<FaultKind>& schedule() {
    static const std::vector<FaultKind> kinds = {
        {"noise burst before the JC reply", false,
         [](sim::SimController& s) { s.setBehaviour("JC", {sim::Fault::NoiseBeforeEtx, 0, 1}); }},
        {"records arriving", false, [](sim::SimController& s) { s.queuePollRecords(SimRecords); }},
        {"noise ending in a CR on PJ", true,
         [](sim::SimController& s) { s.setBehaviour("PJ", {sim::Fault::NoiseWithCr, 0, 1}); }},
        {"silent stretch on JC", false, [](sim::SimController& s) { s.setBehaviour("JC", {sim::Fault::Silent, 0, 2}); }},
        {"bad CRC on JC", false, [](sim::SimController& s) { s.setBehaviour("JC", {sim::Fault::BadCrc, 0, 1}); }},
        {"bad CRC on PJ", true, [](sim::SimController& s) { s.setBehaviour("PJ", {sim::Fault::BadCrc, 0, 1}); }},
        {"records with a bad-CRC IB reply", false,
         [](sim::SimController& s) {
             s.queuePollRecords(SimRecords);
             s.setBehaviour("IB", {sim::Fault::BadCrc, 0, 1});
         }},
        {"silent PJ", true, [](sim::SimController& s) { s.setBehaviour("PJ", {sim::Fault::Silent, 0, 1}); }},
        {"device vanishing", true, [](sim::SimController& s) { s.vanish(); }, true},
    };
    return kinds;
}

bool verbose = false;

// Whether the last request a controller got was the end of the test (JD),
// as every failed run must send before it ends; if not, the error says so
// with the last requests.
bool outputsStopped(const sim::SimController& controller, std::string& error) {
    const auto payloads = controller.payloads();
    if (!payloads.empty() && payloads.back() == "01JD") return true;
    error += ", outputs NOT stopped; last requests:";
    for (std::size_t i = payloads.size() > 4 ? payloads.size() - 4 : 0; i < payloads.size(); ++i)
        error += " " + payloads[i];
    return false;
}

struct Injected {
    std::size_t kind;
    double at;               // seconds since the start
    bool answered = false;
    std::string how;         // how it was answered, or why not
};

// One watch: its simulated controller, the times of its requests, its runs
// and the faults injected into it.
struct Side {
    explicit Side(const char* sideName) : name(sideName) {}

    const char* name;
    sim::SimController* sim = nullptr;

    std::mutex mutex;         // the simulator's worker adds request times
    std::vector<double> polls, acks;

    int run = 0;              // runs started
    bool running = false;
    double runStart = 0;
    struct Run {
        double start, end;
        bool failed;      // ended by a failure rather than by the harness's stop
    };
    std::vector<Run> runs;   // each finished run
    std::vector<Injected> faults;
    std::map<std::string, int> ends;   // how runs ended
    int unexplainedEnds = 0;
    bool vanished = false;
    std::chrono::system_clock::time_point wallStart;   // the start, as the simulator logs times

    void observe(Clock::time_point start) {
        wallStart = std::chrono::system_clock::now();
        sim->setRequestObserver([this, start](const sim::LoggedRequest& request) {
            const double t = std::chrono::duration<double>(Clock::now() - start).count();
            std::lock_guard lock(mutex);
            if (request.payload == "01PJ") polls.push_back(t);
            else if (request.payload == "01IB") acks.push_back(t);
        });
    }

    // The controller's last requests with their times, and whether each was
    // answered, to tell a stalled machine from a fault of the program.
    std::string recentRequests() const {
        const auto log = sim->log();
        std::string text;
        for (std::size_t i = log.size() > 5 ? log.size() - 5 : 0; i < log.size(); ++i) {
            char line[96];
            std::snprintf(line, sizeof line, " %s at %.2f s%s", log[i].payload.c_str(),
                          std::chrono::duration<double>(log[i].time - wallStart).count(),
                          log[i].answered ? "" : " (not answered)");
            text += line;
        }
        return text;
    }

    // The injected run-ending fault this end answers, if any.
    Injected* pendingEnd(double now) {
        for (auto& f : faults)
            if (!f.answered && schedule()[f.kind].endsRun && now - f.at <= AnswerWithinS) return &f;
        return nullptr;
    }

    // A run ended; failure tells whether it ended as a failure, error names it.
    void runEnded(double now, bool failure, const std::string& error, bool stoppedByHarness) {
        running = false;
        if (verbose) std::printf("%8.1f s %s: run %d ended%s: %s\n", now, name, run, failure ? " failing" : "", error.c_str());
        runs.push_back({runStart, now, failure});
        ++ends[failure ? "failure: " + error : stoppedByHarness ? "stopped at the end" : "ended: " + error];
        if (stoppedByHarness && !failure) return;
        Injected* fault = pendingEnd(now);
        if (fault && failure) {
            fault->answered = true;
            fault->how = "run ended: " + error;
        } else {
            ++unexplainedEnds;
            std::printf("  %s: a run ended with no fault to answer (%s); the last requests:%s\n", name, error.c_str(),
                        recentRequests().c_str());
        }
    }

    // Survived faults are answered when the run went on polling past them.
    void settleSurvived(double now) {
        for (auto& f : faults) {
            if (f.answered || schedule()[f.kind].endsRun || now - f.at < SettleS) continue;
            bool ended = false;
            for (const Run& r : runs) ended |= r.failed && r.end >= f.at && r.end <= f.at + SettleS;
            std::lock_guard lock(mutex);
            const bool pollsAfter = std::any_of(polls.begin(), polls.end(), [&](double t) { return t > f.at + 0.5; });
            if (!ended && pollsAfter) {
                f.answered = true;
                f.how = "survived";
            } else if (ended) {
                f.how = "the run ended";
            }
        }
    }

    // Cycles in [from, to): count, and the slowest against its fixed pauses,
    // leaving out cycles across an injected fault or a restart.
    struct Cycles {
        int done = 0;
        double slowestMs = 0, slowestRatio = 0;
        int overTwice = 0;
    };
    Cycles cycles(double from, double to) {
        std::lock_guard lock(mutex);
        Cycles c;
        for (std::size_t i = 1; i < polls.size(); ++i) {
            const double a = polls[i - 1], b = polls[i];
            if (b < from || b >= to) continue;
            ++c.done;
            bool across = false;
            for (const auto& f : faults) across |= f.at >= a - 1 && f.at <= b + 0.1;
            for (const Run& r : runs) across |= r.end >= a && r.end <= b;
            if (across) continue;
            const bool record = std::any_of(acks.begin(), acks.end(), [&](double t) { return t > a && t < b; });
            const double fixed = CycleFixedMs + (record ? RecordFixedMs : 0);
            const double ms = (b - a) * 1000;
            if (ms / fixed > c.slowestRatio) {
                c.slowestRatio = ms / fixed;
                c.slowestMs = ms;
            }
            if (ms > 2 * fixed) {
                ++c.overTwice;
                if (verbose) std::printf("%8.1f s %s: a cycle of %.0f ms, %.2fx its fixed pauses\n", a, name, ms, ms / fixed);
            }
        }
        return c;
    }

    int answeredFaults() const {
        return static_cast<int>(std::count_if(faults.begin(), faults.end(), [](const Injected& f) { return f.answered; }));
    }
};

class Soak {
public:
    Soak(const Args& args, BenchFolder& folder) : args_(args), folder_(folder) {}

    int run();

private:
    double now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    bool finishing() const { return now() >= args_.minutes * 60; }
    // No fault is injected so late that its answer could fall after the end.
    bool lastFaultsDone() const { return now() >= args_.minutes * 60 - AnswerWithinS - SettleS; }
    void startCtl();
    void ctlFinished(int exitCode);
    void injectNext();
    void bringBack(Side& side);
    void report(int minute);
    void sampleCtl();
    bool verdict();
    void waitFor(int ms);

    const Args& args_;
    BenchFolder& folder_;
    Clock::time_point start_ = Clock::now();
    Side window_{"window"}, ctl_{"qx530ctl"};
    Session session_;
    std::unique_ptr<TfrmModule> form_;
    QProcess ctlProcess_;
    QByteArray ctlOutput_;
    bool ctlStopped_ = false;
    std::string traceFile_;
    std::size_t nextFault_ = 0;
    // Per minute: the window process's RSS (kB) and descriptors, qx530ctl's.
    std::vector<long> rss_;
    // The window process's descriptors, read with qx530ctl's samples while
    // both watches run: QProcess then holds its pipes to qx530ctl and the
    // window its port, so that every sample counts the same set; the
    // baseline is the first one after the first minute.
    int fds_ = -1, fdsBaseline_ = -1, fdsHighest_ = -1;
    // qx530ctl is started again after every run-ending fault, so its memory
    // is followed within each process: the first sample once it has settled
    // and the last one before it ended.
    struct CtlProcess {
        int run;   // ctl_.run when sampled
        double firstAt, lastAt;
        long firstKb, lastKb;
        int fds, firstFds, highestFds;
    };
    std::vector<CtlProcess> ctlProcesses_;
    int minute_ = 0;
    int64_t traceMax_ = 0;
};

void Soak::waitFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Soak::startCtl() {
    if (finishing()) return;
    const QString ctl = QCoreApplication::applicationDirPath() + "/qx530ctl";
    ctlOutput_.clear();
    ctl_.running = true;
    ctl_.runStart = now();
    ++ctl_.run;
    ctlProcess_.start(ctl, {"--json", QString::fromStdString("--trace=" + traceFile_), "--port", QString::number(CtlCom),
                            "--line", QString::number(LineIndex), "--id", "01", "watch", "--outputs", Outputs});
}

void Soak::ctlFinished(int exitCode) {
    ctlOutput_ += ctlProcess_.readAllStandardOutput();
    std::string error = "exit " + std::to_string(exitCode);
    bool failure = exitCode != 0;
    for (const QByteArray& line : ctlOutput_.split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event["event"].toString() != "watch") continue;
        if (event["ended"].toString() == "failure") {
            failure = true;
            error = event["error"].toString().toStdString() + ", exit " + std::to_string(exitCode);
        }
    }
    // A controller's failure exits 1, a port problem 3; the outputs are
    // stopped either way, unless the device is gone.
    const Injected* cause = ctl_.pendingEnd(now());
    const bool gone = cause && schedule()[cause->kind].vanishes;
    bool wrong = false;
    if (failure && !gone) {
        wrong = !outputsStopped(*ctl_.sim, error);
    }
    if (failure && (exitCode == 3) != gone) error += gone ? ", not a port problem" : ", a port problem", wrong = true;
    ctl_.runEnded(now(), failure && !wrong, error, ctlStopped_);
    ctlOutput_.clear();
    if (!ctl_.vanished && !ctlStopped_) QTimer::singleShot(300, [this] { startCtl(); });
}

void Soak::bringBack(Side& side) {
    side.sim->stop();
    side.sim->start();
    side.vanished = false;
    if (&side == &ctl_ && !ctl_.running && !ctlStopped_) startCtl();
}

void Soak::injectNext() {
    if (finishing()) return;
    if (lastFaultsDone()) return;
    const std::size_t kind = nextFault_++ % schedule().size();
    const FaultKind& fault = schedule()[kind];
    if (verbose) {
        const auto lastPoll = [](Side& side) {
            std::lock_guard lock(side.mutex);
            return side.polls.empty() ? -1.0 : side.polls.back();
        };
        std::printf("%8.1f s fault: %s (last polls: window %.1f s, qx530ctl %.1f s)\n", now(), fault.name,
                    lastPoll(window_), lastPoll(ctl_));
    }
    for (Side* side : {&window_, &ctl_}) {
        side->faults.push_back({kind, now(), false, ""});
        if (fault.vanishes) {
            side->vanished = true;
            QTimer::singleShot(2000, [this, side] { bringBack(*side); });
        }
        fault.inject(*side->sim);
    }
}

void Soak::sampleCtl() {
    const qint64 pid = ctlProcess_.processId();
    if (pid <= 0 || ctlProcess_.state() != QProcess::Running || now() - ctl_.runStart < CtlSettleS) return;
    const std::string path = std::to_string(pid);
    const long kb = procStatusKb(path, "VmRSS");
    const int fds = openFds(path);
    if (kb < 0 || fds < 0) return;   // it ended meanwhile
    // The window holds its port open only while its run is on.
    if (window_.running && now() - window_.runStart >= CtlSettleS) {
        fds_ = openFds("self");
        if (fdsBaseline_ < 0 && now() >= 60) fdsBaseline_ = fds_;
        if (fdsBaseline_ >= 0) fdsHighest_ = std::max(fdsHighest_, fds_);
    }
    if (ctlProcesses_.empty() || ctlProcesses_.back().run != ctl_.run)
        ctlProcesses_.push_back({ctl_.run, now(), now(), kb, kb, fds, fds, fds});
    CtlProcess& p = ctlProcesses_.back();
    p.lastAt = now();
    p.lastKb = kb;
    p.fds = fds;
    p.highestFds = std::max(p.highestFds, fds);
}

void Soak::report(int minute) {
    const double from = (minute - 1) * 60.0, to = minute * 60.0;
    window_.settleSurvived(now());
    ctl_.settleSurvived(now());
    rss_.push_back(procStatusKb("self", "VmRSS"));
    const int64_t trace = QFileInfo(QString::fromStdString(traceFile_)).size();
    const int64_t rotated = QFileInfo(QString::fromStdString(traceFile_ + ".1")).size();
    traceMax_ = std::max(traceMax_, trace + rotated);
    const double allowed = 60000 / CycleFixedMs;
    std::printf("minute %d:", minute);
    for (Side* side : {&window_, &ctl_}) {
        const Side::Cycles c = side->cycles(from, to);
        std::printf(" %s %d/%.0f cycles, slowest %.0f ms (%.2fx);", side->name, c.done, allowed, c.slowestMs,
                    c.slowestRatio);
    }
    const long ctlKb = ctlProcesses_.empty() ? -1 : ctlProcesses_.back().lastKb;
    const int ctlFds = ctlProcesses_.empty() ? -1 : ctlProcesses_.back().fds;
    std::printf(" RSS %.1f MB, fds %d; qx530ctl RSS %.1f MB, fds %d; trace %.2f MB + %.2f MB rotated\n",
                static_cast<double>(rss_.back()) / 1024, fds_, static_cast<double>(ctlKb) / 1024, ctlFds,
                static_cast<double>(trace) / 1e6, static_cast<double>(rotated) / 1e6);
    std::fflush(stdout);
}

bool Soak::verdict() {
    window_.settleSurvived(now() + SettleS);
    ctl_.settleSurvived(now() + SettleS);
    bool ok = true;
    auto check = [&ok](bool good, const std::string& what) {
        std::printf("  %-4s %s\n", good ? "ok" : "FAIL", what.c_str());
        ok &= good;
    };
    std::printf("verdict after %.1f min%s:\n", now() / 60, args_.wrap ? ", link clocks started before their wrap" : "");
    if (rss_.size() >= 2) {
        const long growth = *std::max_element(rss_.begin() + 1, rss_.end()) - rss_[0];
        check(growth < 1024, "window process memory growth after the first minute: " + std::to_string(growth) +
                                 " kB (limit 1024 kB)");
        check(fdsBaseline_ >= 0 && fdsHighest_ == fdsBaseline_,
              "window process descriptors: " + std::to_string(fdsBaseline_) + " after the first minute, at most " +
                  std::to_string(fdsHighest_) + " later");
    }
    // A run's first sample may find it ending with fewer; none may hold more
    // later than at its first.
    const auto grew = std::count_if(ctlProcesses_.begin(), ctlProcesses_.end(),
                                    [](const CtlProcess& p) { return p.highestFds > p.firstFds; });
    check(!ctlProcesses_.empty() && grew == 0, "qx530ctl descriptors: " + std::to_string(grew) + " of " +
                                                  std::to_string(ctlProcesses_.size()) +
                                                  " runs held more later than at their first sample");
    if (!ctlProcesses_.empty()) {
        const auto growth = [](const CtlProcess& p) { return p.lastKb - p.firstKb; };
        const auto worst = std::max_element(ctlProcesses_.begin(), ctlProcesses_.end(),
                                            [&](const CtlProcess& a, const CtlProcess& b) { return growth(a) < growth(b); });
        double longest = 0;
        for (const CtlProcess& p : ctlProcesses_) longest = std::max(longest, p.lastAt - p.firstAt);
        check(growth(*worst) < 1024, "qx530ctl memory growth within one run: at most " + std::to_string(growth(*worst)) +
                                         " kB over " + std::to_string(static_cast<int>(worst->lastAt - worst->firstAt)) +
                                         " s (limit 1024 kB; " + std::to_string(ctlProcesses_.size()) +
                                         " runs followed, the longest for " + std::to_string(static_cast<int>(longest)) +
                                         " s)");
    }
    for (Side* side : {&window_, &ctl_}) {
        const Side::Cycles all = side->cycles(0, now());
        check(all.overTwice == 0, std::string(side->name) + ": " + std::to_string(all.done) + " cycles, " +
                                      std::to_string(all.overTwice) + " slower than twice their fixed pauses outside a fault");
        check(side->answeredFaults() == static_cast<int>(side->faults.size()),
              std::string(side->name) + ": " + std::to_string(side->answeredFaults()) + " of " +
                  std::to_string(side->faults.size()) + " injected faults answered as the rules say");
        for (const Injected& f : side->faults)
            if (!f.answered)
                std::printf("         %.1f s %s: %s\n", f.at, schedule()[f.kind].name,
                            f.how.empty() ? "no answer" : f.how.c_str());
        check(side->unexplainedEnds == 0, std::string(side->name) + ": " + std::to_string(side->runs.size()) +
                                              " runs, " + std::to_string(side->unexplainedEnds) + " ended with no fault");
        for (const auto& [how, count] : side->ends) std::printf("         %4d x %s\n", count, how.c_str());
    }
    check(traceMax_ <= 2 * TraceSink::DefaultSizeLimit + 64 * 1024,
          "trace file and its rotated one together at most " + std::to_string(traceMax_) + " bytes (limit twice " +
              std::to_string(TraceSink::DefaultSizeLimit) + ")");
    std::printf("%s\n", ok ? "SOAK PASSED" : "SOAK FAILED");
    return ok;
}

int Soak::run() {
    traceFile_ = folder_.folder() + "/trace.log";
    window_.sim = &folder_.add(WindowCom, LineIndex);
    ctl_.sim = &folder_.add(CtlCom, LineIndex);

    session_.setToneSink([](int, int) {});   // no sound device; the tones would only add their pauses
    form_ = std::make_unique<TfrmModule>(session_);
    form_->show();
    TraceSink trace("qx530config");
    if (const auto reason = trace.openFile(traceFile_)) {
        std::fprintf(stderr, "no trace file: %s\n", reason->c_str());
        return 1;
    }
    session_.link().setTraceHook(trace.hook());
    // The run is started as the window's handler, and stopped by a click on
    // its button, as a person would.
    auto* dido = form_->findChild<QAbstractButton*>("btnDIDO");
    // A failed run's reason is in the status panel's tooltip.
    const auto* status = form_->findChild<QWidget*>("pnMsg");
    if (!dido || !status) {
        std::fprintf(stderr, "the window has no btnDIDO or pnMsg\n");
        return 1;
    }
    form_->btnScanClick();
    if (!session_.controllerFound() || session_.settings().scanCommNo != WindowCom) {
        std::fprintf(stderr, "the simulated controller was not found\n");
        return 1;
    }
    start_ = Clock::now();
    window_.observe(start_);
    ctl_.observe(start_);
    ctlProcess_.setStandardErrorFile(QProcess::nullDevice());   // its reasons are in the JSON lines too
    QObject::connect(&ctlProcess_, &QProcess::readyReadStandardOutput,
                     [this] { ctlOutput_ += ctlProcess_.readAllStandardOutput(); });
    QObject::connect(&ctlProcess_, &QProcess::finished, [this](int code, QProcess::ExitStatus) { ctlFinished(code); });
    QTimer faults;
    QObject::connect(&faults, &QTimer::timeout, [this] { injectNext(); });
    faults.start(static_cast<int>(args_.faultEvery * 1000));
    QTimer ctlSamples;
    QObject::connect(&ctlSamples, &QTimer::timeout, [this] { sampleCtl(); });
    ctlSamples.start(CtlSampleMs);
    QTimer minutes;
    QObject::connect(&minutes, &QTimer::timeout, [this] { report(++minute_); });
    minutes.start(60000);
    bool windowStopped = false;
    QTimer::singleShot(static_cast<int>(args_.minutes * 60000), [&] {
        windowStopped = true;
        if (window_.running) dido->click();
        ctlStopped_ = true;
        if (ctlProcess_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(ctlProcess_.processId()), SIGINT);
    });
    std::printf("soak: %.1f min, a fault every %.0f s; each cycle's fixed pauses %.0f ms (%.0f more with a record)%s\n",
                args_.minutes, args_.faultEvery, CycleFixedMs, RecordFixedMs,
                args_.wrap ? "; link clocks started 30 s before their wrap" : "");
    std::fflush(stdout);
    startCtl();

    while (!windowStopped) {
        if (window_.vanished) {
            waitFor(100);
            continue;
        }
        // Each run ends with the boxes cleared, as the outputs are stopped.
        for (int i = 0; i < 4; ++i)
            if (auto* box = form_->findChild<QCheckBox*>(QStringLiteral("chkDO%1").arg(i + 1)))
                box->setChecked(Outputs[i] == '1');
        window_.running = true;
        window_.runStart = now();
        ++window_.run;
        form_->btnDIDOClick();   // returns when the run ends
        // A failed run shows the red lamp and its reason; the outputs are
        // stopped unless the device is gone.
        const bool failure = form_->lampColour() == clRed;
        std::string error = failure ? status->toolTip().toStdString() : "stopped";
        const Injected* cause = window_.pendingEnd(now());
        bool wrong = false;
        if (failure && !(cause && schedule()[cause->kind].vanishes)) {
            wrong = !outputsStopped(*window_.sim, error);
        }
        window_.runEnded(now(), failure && !wrong, error, windowStopped);
        if (!windowStopped) waitFor(300);
    }
    while (ctlProcess_.state() != QProcess::NotRunning) waitFor(100);
    if (minute_ < static_cast<int>(args_.minutes)) report(++minute_);
    form_.reset();
    return verdict() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parseArgs(argc, argv, args)) return 2;
    verbose = args.verbose;
    // Before anything reads the link clock: the window's link here, qx530ctl's in its own process.
    if (args.wrap) qputenv("QX530_LINK_CLOCK_START", QByteArray::number(static_cast<qulonglong>(UINT32_MAX) + 1 - WrapLeadMs));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchFolder folder;
    Soak soak(args, folder);
    return soak.run();
}
