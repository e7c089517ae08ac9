// qx530sim: the simulated controller on a pseudo-terminal, reachable by the
// program as COMn through the link ports/COMn in its configuration folder.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "qx_version.h"
#include "sim/sim_controller.h"
#include "sim/startup_text.h"

namespace {

void usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qx530sim [options]\n"
                 "  --port N            COM number 1..16 (default 3)\n"
                 "  --id XX[,YY...]     controller ID, two characters (default 01); several IDs put\n"
                 "                      as many controllers on the one line, each answering its own\n"
                 "                      ID and the find (00AC), colliding when several answer at once\n"
                 "  --setting N         own line setting 0..11 (default 5, 19200,e,8,1)\n"
                 "  --config-dir DIR    where ports/COMn is made (default: the program's folder)\n"
                 "  --no-link           make no ports/COMn link, only print the device\n"
                 "  --silent CMD        never answer CMD (AC, DB, ..., or * for console text)\n"
                 "  --fault CMD=KIND    KIND: silent, badcrc, lowercase, long, short, noise, vanish,\n"
                 "                      vanish-mid (half the reply, then the device disappears)\n"
                 "  --fail-first N      apply the following --fault only to the first N requests\n"
                 "  --delay CMD=MS      wait MS milliseconds before answering CMD\n"
                 "  --records N         hold N records: each poll (PJ) carries the oldest until IB\n"
                 "                      acknowledges it\n"
                 "  --inputs XXXX       input states DI1..DI4 in poll replies (default 0000)\n"
                 "  --model TEXT, --firmware TEXT, --serial TEXT  identification replies\n"
                 "  --help, --version\n");
}

// Only these names are accepted. NoiseWithCr and Flood have none, so --fault cannot choose them,
// while "none" is accepted though usage does not list it.
bool parseFault(const std::string& name, sim::Fault& fault) {
    static const std::pair<const char*, sim::Fault> kinds[] = {
        {"none", sim::Fault::None},         {"silent", sim::Fault::Silent},
        {"badcrc", sim::Fault::BadCrc},     {"lowercase", sim::Fault::LowerCaseCrc},
        {"long", sim::Fault::WrongLength},  {"short", sim::Fault::ShortLength},
        {"noise", sim::Fault::NoiseBeforeEtx}, {"vanish", sim::Fault::Vanish},
        {"vanish-mid", sim::Fault::VanishMidReply},
    };
    for (const auto& [text, kind] : kinds) {
        if (name == text) {
            fault = kind;
            return true;
        }
    }
    return false;
}

// The whole text must be used, so "12x" fails. std::stoi throws for non-numbers and for values
// outside int, and the catch turns that into false.
bool parseInt(const std::string& text, int low, int high, int& value) {
    try {
        std::size_t used = 0;
        const int n = std::stoi(text, &used);
        if (used != text.size() || n < low || n > high) return false;
        value = n;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Splits "CMD=VALUE".
bool splitPair(const std::string& text, std::string& key, std::string& value) {
    const auto at = text.find('=');
    // An '=' at the start means an empty command and is refused. An empty value passes here and is
    // left to the value's own parser.
    if (at == std::string::npos || at == 0) return false;
    key = text.substr(0, at);
    value = text.substr(at + 1);
    return true;
}

// "01,02,03": IDs of two printable characters each, none twice; empty when
// the list is not such.
std::vector<std::string> splitIds(const std::string& text) {
    std::vector<std::string> ids;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string id = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const bool printableId = id.size() == 2 && id[0] >= 0x20 && id[0] < 0x7F && id[1] >= 0x20 && id[1] < 0x7F;
        if (!printableId || std::find(ids.begin(), ids.end(), id) != ids.end()) return {};
        ids.push_back(id);
        if (comma == std::string::npos) return ids;
        from = comma + 1;
    }
}

// The serial number of the k-th further controller of a line: the first
// one's number plus k, where it is a number, so that each is told apart.
std::string serialOnLine(const std::string& first, std::size_t k) {
    // Up to 18 digits always fit std::stoull. e.g. "00012345" with k 2 gives 12347, padded back to
    // "00012347". A non-numeric serial such as "ABC" gives "ABC2". A result that grows longer,
    // such as "99" plus 1, is kept as it is.
    const bool digits = !first.empty() && first.size() <= 18 &&
                        std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
    std::string serial = digits ? std::to_string(std::stoull(first) + k) : first + std::to_string(k);
    if (digits && serial.size() < first.size()) serial.insert(0, first.size() - serial.size(), '0');
    return serial;
}

// Bytes outside 0x20..0x7E are written as two hex digits in angle brackets, e.g. byte 2 becomes
// "<02>".
std::string printable(const std::string& payload) {
    std::string out;
    for (unsigned char c : payload) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

std::string timeText(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    // The milliseconds within the second, added to the local hh:mm:ss.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    sim::Options options;
    options.logLimit = 1000;   // runs for hours under ./run --simulated
    // A later --fault for the same command overwrites the earlier fault; --silent sets only the
    // fault and leaves failFirst as it was.
    std::map<std::string, sim::Behaviour> behaviours;   // a fault and a delay per command add up
    int records = 0;
    std::vector<std::string> ids{options.controllerId};
    // Taken only by the --fault options that follow it on the command line.
    int failFirst = -1;
    std::string inputs;

    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Consumes the following argument by advancing i, so the loop resumes after it.
        auto next = [&](std::string& value) {
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        std::string value, key, setting;
        bool ok = true;
        if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("qx530sim %s\n", QX_VERSION);
            // A failed flush, e.g. on a closed stdout, makes the exit status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (arg == "--no-link") {
            options.makeLink = false;
            continue;
        }
        // Every other option takes a value; even an unknown option swallows the next argument
        // before it is rejected with status 2.
        if (!next(value)) {
            std::fprintf(stderr, "qx530sim: %s needs a value\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        if (arg == "--port") {
            ok = parseInt(value, 1, 16, options.comNumber);
        } else if (arg == "--id") {
            ids = splitIds(value);
            ok = !ids.empty();
        } else if (arg == "--setting") {
            ok = parseInt(value, 0, LineSettingsCount - 1, options.settingIndex);
        } else if (arg == "--config-dir") {
            options.configDir = value;
        } else if (arg == "--silent") {
            behaviours[value].fault = sim::Fault::Silent;
        } else if (arg == "--fail-first") {
            ok = parseInt(value, 0, 1000000, failFirst);
        } else if (arg == "--fault") {
            sim::Fault fault = sim::Fault::None;
            ok = splitPair(value, key, setting) && parseFault(setting, fault);
            if (ok) {
                behaviours[key].fault = fault;
                behaviours[key].failFirst = failFirst;
            }
        } else if (arg == "--delay") {
            int delay = 0;
            ok = splitPair(value, key, setting) && parseInt(setting, 0, 60000, delay);
            if (ok) behaviours[key].delayMs = delay;
        } else if (arg == "--records") {
            ok = parseInt(value, 0, 1000000, records);
        } else if (arg == "--inputs") {
            // Any four characters are accepted without further checks.
            ok = value.size() == 4;
            inputs = value;
        } else if (arg == "--model") {
            options.model = value;
        } else if (arg == "--firmware") {
            options.version = value;
        } else if (arg == "--serial") {
            options.serial = value;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "qx530sim: bad argument near \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    // The first ID is the main controller's. Each further ID becomes a copy of its identity with
    // its own ID and a serial from serialOnLine, so their serial replies differ.
    options.controllerId = ids.front();
    for (std::size_t k = 1; k < ids.size(); ++k) {
        sim::Identity other = options;
        other.controllerId = ids[k];
        other.serial = serialOnLine(options.serial, k);
        options.alsoOnLine.push_back(other);
    }

    // Blocked before the worker starts, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    sim::SimController controller(options);
    std::mutex outputMutex;
    // The mutex keeps the observer's lines and the startup text from mixing on stdout.
    controller.setRequestObserver([&outputMutex](const sim::LoggedRequest& r) {
        std::lock_guard lock(outputMutex);
        std::printf("%s %6d baud setting %2d  %-34s CRC %s%s%s%s\n", timeText(r.time).c_str(), r.baud,
                    r.settingIndex, printable(r.payload).c_str(), r.crcOk ? "good" : "bad ",
                    r.answered ? "  answered" : "", r.acknowledged.empty() ? "" : "  acknowledged ",
                    printable(r.acknowledged).c_str());
        std::fflush(stdout);
    });
    // The behaviours, inputs and records are all handed over before start.
    for (const auto& [command, behaviour] : behaviours) controller.setBehaviour(command, behaviour);
    if (!inputs.empty()) controller.setInputs(inputs);
    if (records > 0) {
        std::vector<std::string> queued;
        // Each record is one digit, a 14-digit field whose last six digits are n, then four and
        // five digits, with dashes between: 27 characters, which the model shrinks to 24. The
        // moduli keep each number within its field's width.
        for (int n = 0; n < records; ++n) {
            char record[40];
            std::snprintf(record, sizeof record, "%d-20240101%06d-%04d-%05d", n % 10, n % 1000000, n % 10000,
                          n % 100000);
            queued.emplace_back(record);
        }
        controller.queuePollRecords(queued);
    }

    // Status 1 when the pseudo-terminal or the port link cannot be made.
    if (!controller.start()) {
        std::fprintf(stderr, "qx530sim: cannot open a pseudo-terminal or make the port link\n");
        return 1;
    }
    {
        std::lock_guard lock(outputMutex);
        // Printed after start, since the device and link paths exist only then.
        std::fputs(sim::startupText(options, controller.slavePath(), controller.linkPath()).c_str(), stdout);
        std::fflush(stdout);
    }

    int received = 0;
    // Returns on SIGINT or SIGTERM, the signals blocked above; stop then ends the controller
    // before exit.
    sigwait(&signals, &received);
    controller.stop();
    std::printf("qx530sim: stopped\n");
    return 0;
}
