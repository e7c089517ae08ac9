#pragma once
// The traffic trace as text: one line per link event, the same for the
// logging category and the trace file, so that a technician can read what
// went over the line and how each exchange ended.
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link.h"

// Bytes as a person reads them: printable ASCII as it is, the frame's control
// bytes by name ("<SOH>", "<STX>", "<ETX>", "<EOT>", "<CR>") and any other
// byte as two hex digits in angle brackets ("<1B>").
std::string visibleText(const uint8_t* data, std::size_t count);
std::string visibleText(const std::string& bytes);

// "01 30 30 41 43": every byte as two upper-case hex digits.
std::string hexText(const uint8_t* data, std::size_t count);

// A link clock reading as seconds with milliseconds: "1234.567".
std::string traceTimeText(uint32_t ms);

// One line, without a line break:
//   "  1234.567 COM3 19200,e,8,1 sent 01 30 30 41 43 02 33 30 41 45 0D <SOH>00AC<STX>30AE<CR>"
//   "  1234.790 COM3 19200,e,8,1 received (nothing): no reply"
// The time is the link clock in seconds with milliseconds.
std::string formatTraceLine(const TraceEvent& event);
