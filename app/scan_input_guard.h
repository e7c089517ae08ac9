#pragma once
// While a scan runs the person can do one thing: stop it. For the guard's
// life every key and mouse input of the application is eaten (no click, key,
// accelerator or wheel does anything, Tab moves no focus), a request to close
// a window is refused, and Esc becomes a stop request that the scan reads
// between its tries. Pointer moves still pass, so tooltips and the cursor
// keep working.
//
// Ending gives input back as the guard found it. Guards nest: the one begun
// last sees the keys first, so Esc stops the innermost scan, and when it ends
// the one outside it goes on eating.
#include <memory>

class ScanInputGuard {
public:
    ScanInputGuard();   // needs the application object
    ~ScanInputGuard();
    ScanInputGuard(const ScanInputGuard&) = delete;
    ScanInputGuard& operator=(const ScanInputGuard&) = delete;

    // Esc was pressed while this guard ate the input. Stays true after release().
    bool stopRequested() const;
    // Ends the guard early; the destructor then does nothing more.
    void release();

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
    bool stopRequested_ = false;
};
