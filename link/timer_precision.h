#pragma once
// The link paces a request with pauses of a few milliseconds; by default the
// systems let such a sleep run late (Linux by its 50 us timer slack, Windows
// by its 15.6 ms timer tick). One file per platform asks for better.

// Asks the system to end the calling thread's short sleeps on time. Cheap to
// call before every sleep: the request is made once.
void requestPreciseTimers();
