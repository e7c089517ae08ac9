#pragma once
// The simulated controller, for tests, the benchmarks and "./run --simulated":
// the controller's model on a pseudo-terminal, with scripted faults. It
// answers only while the speed the program set on the line equals the speed
// of its own line setting.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "sim/controller_model.h"
#include "sim/fault_injector.h"

namespace sim {

struct LoggedRequest {
    std::chrono::system_clock::time_point time;
    int baud = 0;             // speed found on the line when the request came
    int settingIndex = -1;    // the simulator's own line setting at that moment
    std::string payload;      // between SOH and STX
    bool crcOk = false;
    bool answered = false;
    std::string acknowledged; // an IB: the record it acknowledged (24 field characters), if any
};

// The controller's identity (ID, model, version, serial) and where it lives.
struct Options : Identity {
    std::string configDir;      // where ports/COMn is made; empty: the program's configuration folder
    int comNumber = 3;          // 1..16
    int settingIndex = DefaultLineSettingIndex;   // 0..11
    bool makeLink = true;       // create ports/COMn pointing at the pseudo-terminal
    std::size_t logLimit = 0;   // keep only the newest entries; 0: keep all
    // Further controllers on the same line (an RS-485 line of several), each
    // with its own identity and the line setting above. Every controller
    // answers only requests to its own ID and the find (00AC); when several
    // answer one request their frames collide into bytes that make no valid
    // frame. Faults, records and inputs are the first controller's.
    std::vector<Identity> alsoOnLine;
};

class SimController {
public:
    explicit SimController(Options options);
    ~SimController();           // stops, removes the link
    SimController(const SimController&) = delete;
    SimController& operator=(const SimController&) = delete;

    bool start();               // opens the pseudo-terminal and the worker thread
    void stop();

    std::string slavePath() const;      // /dev/pts/N
    std::string linkPath() const;       // <configDir>/ports/COMn

    // Scripting: the command letters of cmd::AllLetters as keys, "*" for
    // any other (console) text.
    void setBehaviour(const std::string& command, Behaviour behaviour);
    void clearBehaviours();
    // Records the controller holds (27 characters each, shown as
    // "f1-f2-f3-f4"), in order: each PJ reply carries the oldest until an IB
    // acknowledges it; with none left, short replies again. A record is
    // taken as its 24 field characters: the three "-" at 2, 17 and 22 are
    // dropped when present, the rest cut or padded with "0".
    void queuePollRecords(const std::vector<std::string>& records);
    std::size_t heldRecords() const;
    // The records acknowledged by IB so far, as their 24 field characters.
    std::vector<std::string> acknowledgedRecords() const;
    // Input states DI1..DI4 in the PJ replies, e.g. "101x".
    void setInputs(const std::string& fourChars);
    // Exact reply payload for the next request of this command (one shot).
    void setNextReplyPayload(const std::string& command, const std::string& payload);

    void vanish();              // the device disappears now
    int settingIndex() const;   // changes after an accepted AE
    void setSettingIndex(int index);

    std::vector<LoggedRequest> log() const;
    std::vector<std::string> payloads() const;   // the log's payloads, in order
    void clearLog();
    // Waits until at least n requests are logged; false after the deadline.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds deadline) const;

    // Called on the worker thread for every request, after it has been logged
    // and before its reply is written. It must not call stop().
    void setRequestObserver(std::function<void(const LoggedRequest&)> observer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
