/*
 * Claims a network port for this program machine-wide by taking a PortClaim under the name
 * networkClaimName gives for host and port. A held claim is wrapped in a SemaphoreClaim that keeps
 * it for as long as the returned NetworkClaim lives.
 */
#include "transport/network_claim.h"


#include "transport/win32/port_claim_win32.h"

namespace {

// The named semaphore COM ports are claimed by, under the server port's name.
class SemaphoreClaim final : public NetworkClaim {
public:
    explicit SemaphoreClaim(std::unique_ptr<PortClaim> claim) : claim_(std::move(claim)) {}

private:
    std::unique_ptr<PortClaim> claim_;
};

}  // namespace

NetworkClaimResult claimNetworkPort(const std::string& host, unsigned port) {
    NetworkClaimResult result;
    auto claim = std::make_unique<PortClaim>(networkClaimName(host, port));
    if (claim->error() != 0) {
        result.systemText = "cannot claim the port (system error " + std::to_string(claim->error()) + ")";
        return result;
    }
    // The claim was asked for but another holder has it, so this reports in use with no system
    // text.
    if (!claim->held()) {
        result.inUse = true;
        return result;
    }
    result.claim = std::make_unique<SemaphoreClaim>(std::move(claim));
    return result;
}
