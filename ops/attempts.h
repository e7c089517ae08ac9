#pragma once
// What the single-shot sequences share: the port held open at the place of
// the last find for at most two attempts, and the presence check that starts
// every attempt.
#include <functional>
#include <string>

#include "link/link.h"
#include "ops/sequences.h"

namespace ops {

// Opens the port at the place, makes at most two attempts (the second only
// after the first failed) and closes the port again. A network connection is
// held for the whole of it (ConnectionHold), and by a caller's hold beyond. The failure is the
// open's, or the last attempt's.
struct AttemptResult {
    bool success = false;
    LinkFailure failure;
};
AttemptResult attemptTwice(Link& link, const Place& place, const std::function<bool()>& attempt);

// A pause, then the clock read, which must come back as a whole 26-byte frame.
bool controllerAnswers(Link& link, const std::string& id, int pauseMs);

// True when the exchange succeeded with a frame of exactly `length` bytes; a
// valid frame of another length is marked as an unexpected reply.
bool replyHasLength(Link& link, const Exchange& exchange, int length);

// The outcome of a single-shot sequence from its attempts.
Outcome outcomeOf(const AttemptResult& result, Message ok, Message error);

}  // namespace ops
