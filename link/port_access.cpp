/*
 * Turns the PortFacts gathered for one device into a PortAvailability: a state and a one-line
 * reason for the user. judgePortAvailability checks the facts in a fixed order: existence, the
 * access() errno, the holders seen, and then the trial open's errno. The first of these that
 * reports something decides the verdict. permissionDenied words the group advice for both the
 * access and the trial-open paths, and holderNames lists the holders for an in-use reason.
 */
#include "link/port_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Example: {4242, "minicom"} and {977, "qx530config", thisProgram} give "minicom (pid 4242), this
// program (qx530config, pid 977)". A holder without a program name is "a program", and an empty
// list gives an empty string.
std::string holderNames(const std::vector<PortHolder>& holders) {
    std::string text;
    for (const PortHolder& holder : holders) {
        if (!text.empty()) text += ", ";
        const std::string name = holder.program.empty() ? std::string("a program") : holder.program;
        if (holder.thisProgram)
            text += "this program (" + name + ", pid " + std::to_string(holder.pid) + ")";
        else
            text += name + " (pid " + std::to_string(holder.pid) + ")";
    }
    return text;
}

namespace {

const char* const ModemManagerNote =
    "; ModemManager examines newly plugged modem-like devices for some seconds: wait and try again";

// There are three outcomes. With no group known there is just the bare reason. The group root gets
// no fixCommand and no newLoginNeeded. Any other group gets the usermod command, worded by whether
// the user is already listed. Example: group "dialout", not listed, gives "...belongs to group
// dialout; add yourself with `sudo usermod -aG dialout $USER`, then log out and in again".
PortAvailability permissionDenied(const PortFacts& facts) {
    PortAvailability result;
    result.state = PortState::PermissionDenied;
    result.group = facts.group;
    if (facts.group.empty()) {
        result.reason = "permission denied";
        return result;
    }
    if (facts.group == "root") {
        // Joining root's group is no fix. A node still root's alone has not
        // been set up by udev yet, or no rule gives it a group.
        result.reason = "permission denied: the device belongs to root alone; if it was plugged in just now "
                        "wait a moment, otherwise a udev rule must give it a group such as dialout";
        return result;
    }
    result.fixCommand = "sudo usermod -aG " + facts.group + " $USER";
    result.newLoginNeeded = true;
    if (facts.userListedInGroup)
        result.reason = "permission denied: you are in group " + facts.group +
                        " but this login began before you were added; log out and in again";
    else
        result.reason = "permission denied: the device belongs to group " + facts.group +
                        "; add yourself with `" + result.fixCommand + "`, then log out and in again";
    return result;
}

}  // namespace

// The final return covers only a value outside the listed states.
const char* portStateName(PortState state) {
    switch (state) {
    case PortState::Ready: return "ready";
    case PortState::PermissionDenied: return "permission-denied";
    case PortState::InUse: return "in-use";
    case PortState::Missing: return "missing";
    case PortState::Unusable: return "unusable";
    }
    return "unusable";
}

PortAvailability judgePortAvailability(const PortFacts& facts) {
    PortAvailability result;
    // Existence is checked first, so a missing node never reports the errno that access() gave for
    // it.
    if (!facts.exists) {
        result.state = PortState::Missing;
        result.reason = "missing (not plugged in)";
        return result;
    }
    // A denied access() decides before the holders are looked at, so a port the user cannot open
    // is reported as a permission problem even when another program also holds it.
    if (facts.accessError == EACCES || facts.accessError == EPERM) return permissionDenied(facts);
    if (facts.accessError != 0) {
        result.state = PortState::Unusable;
        result.reason = std::strerror(facts.accessError);
        return result;
    }
    // Holders seen by the scan decide without the trial open. The ModemManager note is added when
    // any holder's program is ModemManager.
    if (!facts.holders.empty()) {
        result.state = PortState::InUse;
        result.holders = facts.holders;
        result.modemManager = std::any_of(facts.holders.begin(), facts.holders.end(),
                                          [](const PortHolder& h) { return h.program == ModemManagerProgram; });
        result.reason = "in use by " + holderNames(facts.holders) + (result.modemManager ? ModemManagerNote : "");
        return result;
    }
    switch (facts.trialOpenError) {
    case 0:
        result.state = PortState::Ready;
        result.reason = "ready";
        return result;
    // Busy with no holder seen means the holder is unnamed. ModemManager is named only as likely,
    // when it is known to be running.
    case EBUSY:
    case EWOULDBLOCK:
        result.state = PortState::InUse;
        result.modemManager = facts.modemManagerRunning;
        result.reason = facts.modemManagerRunning
                            ? "in use by another program, likely ModemManager, which examines newly plugged "
                              "modem-like devices for some seconds: wait and try again"
                            : "in use by another program";
        return result;
    case EACCES:
    case EPERM:
        return permissionDenied(facts);
    // These errors from the trial open mean the device is absent, so the state is Missing with the
    // system's text in brackets.
    case ENOENT:
    case ENODEV:
    case ENXIO:
        result.state = PortState::Missing;
        result.reason = std::string("missing (") + std::strerror(facts.trialOpenError) + ")";
        return result;
    // Every other errno becomes Unusable with the system's own text as the reason.
    default:
        result.state = PortState::Unusable;
        result.reason = std::strerror(facts.trialOpenError);
        return result;
    }
}
