/*
 * Turns the facts gathered about a serial device into one verdict, and merges that verdict into a
 * failed open of the same kind. judgePortAvailability checks in a fixed order: existence, then the
 * access() error, then known holders, then the trial open's errno. A missing device therefore
 * beats a permission error, and a known holder beats any trial result.
 */
#include "transport/port_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

LinkFailure failureOf(LinkError error, int systemError = 0) {
    LinkFailure failure;
    failure.error = error;
    // The system's words are added only when an errno was given; 0 leaves systemText empty.
    if (systemError != 0) failure.systemText = std::strerror(systemError);
    return failure;
}

LinkFailure permissionDenied(const PortFacts& facts) {
    LinkFailure failure = failureOf(LinkError::PermissionDenied);
    failure.group = facts.group;
    failure.userInGroup = facts.userListedInGroup;
    return failure;
}

}  // namespace

bool modemManagerHolds(const LinkFailure& failure) {
    return failure.modemManagerLikely ||
           std::any_of(failure.holders.begin(), failure.holders.end(),
                       [](const PortHolder& h) { return h.program == ModemManagerProgram; });
}

LinkFailure judgePortAvailability(const PortFacts& facts) {
    if (!facts.exists) return failureOf(LinkError::NoSuchPort);
    if (facts.accessError == EACCES || facts.accessError == EPERM) return permissionDenied(facts);
    if (facts.accessError != 0) return failureOf(LinkError::SystemError, facts.accessError);
    if (!facts.holders.empty()) {
        LinkFailure failure = failureOf(LinkError::PortInUse);
        failure.holders = facts.holders;
        return failure;
    }
    switch (facts.trialOpenError) {
    case 0:
        return {};
    case EBUSY:
    // A busy or locked device with no visible holder is put down to ModemManager only as likely,
    // and only when it is running.
    case EWOULDBLOCK: {
        LinkFailure failure = failureOf(LinkError::PortInUse);
        failure.modemManagerLikely = facts.modemManagerRunning;
        return failure;
    }
    case EACCES:
    case EPERM:
        return permissionDenied(facts);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return failureOf(LinkError::NoSuchPort, facts.trialOpenError);
    default:
        return failureOf(LinkError::SystemError, facts.trialOpenError);
    }
}

void addPortFacts(LinkFailure& failure, const LinkFailure& availability) {
    // Different kinds of failure are not merged, so a permission verdict never adds to a PortInUse
    // open.
    if (failure.error != availability.error) return;
    if (failure.error == LinkError::PortInUse && failure.holders.empty()) {
        failure.holders = availability.holders;
        failure.modemManagerLikely = availability.modemManagerLikely;
    }
    // A group the open found itself that differs from the availability's keeps its own
    // userInGroup.
    if (failure.error == LinkError::PermissionDenied && (failure.group.empty() || failure.group == availability.group)) {
        failure.group = availability.group;
        failure.userInGroup = availability.userInGroup;
    }
}
