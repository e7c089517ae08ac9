#pragma once
// This program's claim on a port of a network device server, seen by every
// copy of the program and qx530ctl on this PC, as a local port's lock is: a
// server that hands the port to the newest connection would otherwise let a
// second copy silently take it from the first. One file per platform.
#include <memory>
#include <string>

class NetworkClaim {
public:
    virtual ~NetworkClaim() = default;
};

struct NetworkClaimResult {
    std::unique_ptr<NetworkClaim> claim;   // null: not taken
    bool inUse = false;                    // another holder has it (else: the system refused, see systemText)
    std::string systemText;
};

// The claim on ADDRESS:PORT (whatever the scheme: both talk to the same
// server port). The network port claims each address its host name gives.
NetworkClaimResult claimNetworkPort(const std::string& host, unsigned port);

// The name the claim goes by: "qx530-net-127.0.0.1-7000", with anything but
// letters, digits, '.' and '-' made '_'; past 96 characters cut, and ended by
// a fingerprint of the whole name.
std::string networkClaimName(const std::string& host, unsigned port);
