#pragma once
// While an object of this class lives, the signals that would end the process
// (SIGINT from Ctrl-C, SIGTERM) ask the run to stop instead, so that a watch
// can end as it should: the controller's outputs stopped, the port given
// back. A second such signal ends the process at once, for a run that hangs.
// The handlers found are given back at the end. One object at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool requested() const;
    // The signal that asked ("SIGINT", "SIGTERM"); empty when none did.
    const char* signalName() const;
};
