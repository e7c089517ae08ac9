#pragma once
// The simulator's line: a pseudo-terminal whose slave end the program opens,
// reachable as COMn through the link ports/COMn when wanted, and a worker
// thread that cuts what the program writes into request frames. The device
// can vanish as a pulled USB adapter would: the line hangs up and the link
// goes away until the transport is stopped and started again.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.h"

namespace sim {

class PtyTransport {
public:
    // Called on the worker thread with each request frame, SOH to CR.
    using FrameHandler = std::function<void(const std::vector<uint8_t>& frame)>;

    // configDir empty: the program's configuration folder. No link at all
    // when makeLink is false.
    PtyTransport(std::string configDir, int comNumber, bool makeLink);
    ~PtyTransport();   // stops
    PtyTransport(const PtyTransport&) = delete;
    PtyTransport& operator=(const PtyTransport&) = delete;

    // Opens the pseudo-terminal, makes the link and starts the worker. False
    // when already started or something could not be made.
    bool start(FrameHandler handler);
    // Ends the worker and closes the line; not from the worker thread.
    void stop();
    // From any thread; returns once the line is gone.
    void vanish();

    std::string slavePath() const;   // /dev/pts/N
    std::string linkPath() const;    // <configDir>/ports/COMn, empty without a link

    // For the frame handler, on the worker thread only:
    int lineBaud() const;            // the speed the program set; 0 once gone
    bool pause(int ms);              // false when stop is asked for meanwhile
    // Writes as much as the program takes; gives up once it has taken
    // nothing for idleLimitMs, on stop, or when the line is gone.
    bool write(const std::vector<uint8_t>& bytes, int idleLimitMs);
    // Waits until the program has read everything written, at most limitMs.
    void waitUntilRead(int limitMs);

private:
    enum class Phase { Stopped, Running, Vanished };

    void run();
    void take(const uint8_t* bytes, std::size_t count);
    bool makeLink();
    void removeLink();
    // The folder ports/ when this transport made it and it is empty again:
    // left behind, it would be taken for a map by hand with no port in it.
    void removePortsFolder();
    void disappear();   // the worker's, or while no worker runs
    void wake();
    bool onWorker() const { return std::this_thread::get_id() == worker_.get_id(); }

    const std::string configDir_;
    const int comNumber_;
    const bool wantLink_;

    // The line: opened by start(), then the worker's until stop() joins it.
    UniqueFd master_;
    UniqueFd keptSlave_;   // keeps reads on the master from failing with EIO
    UniqueFd wakeRead_, wakeWrite_;
    std::thread worker_;
    FrameHandler handler_;
    std::vector<uint8_t> pending_;   // request bytes from SOH on; empty between frames

    // Requests to the worker, each followed by a byte on the wake pipe.
    std::atomic<bool> stopAsked_{false};
    std::atomic<bool> vanishAsked_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::Stopped;   // guarded by mutex_, as are the two paths
    std::string slave_;
    std::string link_;
    std::string madePorts_;   // the ports/ folder this transport made; empty: it was there
};

}  // namespace sim
