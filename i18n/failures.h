#pragma once
// Every way opening a port or an exchange can fail, in one table: its stable
// name (JSON "error", logs), whether it is a problem of the port or of the
// controller, its word in the trace and in the port list, and its reason and
// remedy in the three languages (0 English, 1 simplified, 2 traditional
// Chinese; any other number reads as English). Plain C++: the window, qx530ctl
// and the trace all read it. A new failure is a LinkError value and one row.
#include <string>
#include <vector>

#include "link/link_error.h"
#include "link/port_holder.h"
#include "ports/port_report.h"

constexpr int FailureLanguages = 3;

// Whose problem a failure is: the port could not be used (qx530ctl exits 3),
// or the controller did not answer, or answered badly (exit 1).
enum class FailureSide { Port, Controller };

// A stable lower-case name for JSON, traces and logs: "no-reply", "in-use".
const char* linkErrorName(LinkError error);
FailureSide failureSide(LinkError error);
inline bool isPortProblem(LinkError error) { return failureSide(error) == FailureSide::Port; }
// How an exchange or an open ended, as the trace says it: "answered",
// "no reply", "bad CRC", "in use", ...
const char* traceWord(LinkError error);
// The state of a port in the port list: "ready", "missing", "in-use",
// "permission-denied", "unusable"; another failure reads as "unusable".
const char* portStateName(LinkError error);

// "minicom (pid 4242), this program (qx530config, pid 977)"
std::string holderNames(const std::vector<PortHolder>& holders, int language = 0);
// PermissionDenied with a group one may join: "sudo usermod -aG dialout $USER";
// empty otherwise (root's group is no fix).
std::string groupFixCommand(const LinkFailure& failure);

// The device first when the failure names one, then what happened, the
// system's words where they help, and with advice what to do:
// "COM3 = /dev/ttyUSB0 (FT232R, A50285BI): permission denied. The device
//  belongs to group dialout: add yourself with `sudo usermod -aG dialout
//  $USER`, then log out and in again."
// No failure reads as a port that opened but where no controller answered.
std::string failureText(const LinkFailure& failure, int language, bool withAdvice);
// The folder ports/ of configDir is there and empty: that no port has a COM
// number, and how to undo it (the advice of such a NoSuchPort).
std::string emptyMapText(const std::string& configDir, int language);
// One line in English for logs and the trace, without advice:
// "COM3 = /dev/ttyUSB0 (FT232R): in use by minicom (pid 4242)".
std::string describeFailure(const LinkFailure& failure);
// What the port list says of a device whose availability this is (no
// failure: ready), with the advice that fixes it for this user or machine:
// "missing (not plugged in)", "in use by minicom (pid 4242)".
std::string portStateText(const LinkFailure& availability, int language);
// The port list's line of a device: "COM3 = /dev/ttyUSB0 (FT232R): ready".
std::string portListLine(const std::string& label, const LinkFailure& availability, int language);

// The port's label with its few words in the language: "COM1 = /dev/ttyS0 (板载)".
std::string portLabelText(const PortReportEntry& entry, int language);
