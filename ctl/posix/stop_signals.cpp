#include "ctl/stop_signals.h"

#include <atomic>
#include <csignal>

namespace {

// A signal handler can reach nothing but a static; it holds the signal
// received while a StopSignals lives, 0 otherwise.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

struct sigaction previousInt, previousTerm;

extern "C" void onStopSignal(int signal) {
    int none = 0;
    if (received.compare_exchange_strong(none, signal)) return;
    // Asked twice: the default action, which ends the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

StopSignals::StopSignals() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    received = 0;
}

bool StopSignals::requested() const { return received.load() != 0; }

const char* StopSignals::signalName() const {
    switch (received.load()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    default: return "";
    }
}
