#pragma once
// Work on several places at once: one thread per place, each with a link of
// its own that nothing else touches. What a thread has to say, its results
// and its trace, it posts as reports that the thread which started the work
// runs, in the order each place posted them. Printing and the trace thus
// stay on one thread and write each of their lines whole. Plain C++: no Qt
// object lives on these threads.
#include <cstddef>
#include <functional>

#include "link/link.h"

// Runs on the thread that called runOnPlaces.
using Report = std::function<void()>;
// Hands a report to that thread; callable from any thread.
using Post = std::function<void(Report)>;

struct PlaceWork {
    std::size_t count = 0;                            // places, one thread each
    std::function<DeviceOpener(std::size_t)> opener;  // what a place's link opens; null: the COM ports
    TraceHook trace;                                  // runs as a report; null: no trace
    // What the thread of place `index` does with its link; it may post reports.
    std::function<void(std::size_t index, Link& link, const Post& post)> work;
};

// Starts every place's thread, runs their reports as they arrive, and returns
// once every thread has ended and every report has run. An exception that
// ends a place's work is thrown again here, after the others have ended.
void runOnPlaces(const PlaceWork& places);
