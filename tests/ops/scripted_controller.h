#pragma once
// A controller played by a script, behind scripted devices: every request
// frame written to a port is recorded with the time it ended, and answered
// with the reply the script has for its command when the port and line
// setting are the controller's. The fake clock records every pause.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "link/frame.h"
#include "link/link.h"
#include "../link/scripted_device.h"

namespace opstest {

struct Request {
    int comNo = 0;
    std::string lineSetting;
    std::string payload;
};

struct ControllerScript {
    int comNo = 3;                          // where the controller listens
    std::string lineSetting = LineSettings[DefaultLineSettingIndex];
    std::map<std::string, std::string> replies;   // command letters -> reply payload; none: silent
    std::map<std::string, std::vector<uint8_t>> rawReplies;   // command letters -> bytes as they are; before replies
    std::vector<int> missingPorts;          // COM numbers without a device
    std::vector<std::string> refusedSettings;   // line settings every port refuses at open
    std::vector<int> fixedPorts;            // ports whose line setting is not ours to choose (raw network)
    std::vector<int> networkPorts;          // ports behind a connection that a link may keep
    std::vector<Request> requests;          // every request written, in order
    std::vector<int> opens;                 // every COM number opened (for a network port: connected to)
    std::vector<std::string> reopens;       // every line setting a kept connection was set to

    std::vector<std::string> payloads() const {
        std::vector<std::string> out;
        for (const Request& r : requests) out.push_back(r.payload);
        return out;
    }
};

// The command letters of a payload: what follows the two-character ID.
inline std::string commandOf(const std::string& payload) { return payload.size() >= 4 ? payload.substr(2, 2) : ""; }

class ControllerDevice final : public ByteDevice {
public:
    ControllerDevice(ControllerScript& script, int comNo, std::string lineSetting, bool fixed = false,
                     bool network = false)
        : script_(script), comNo_(comNo), lineSetting_(std::move(lineSetting)), fixed_(fixed), network_(network) {}

    bool keepsConnection() const override { return network_; }
    LinkFailure reopen(const std::string& lineSetting, const OpenWait&) override {
        script_.reopens.push_back(lineSetting);
        reply_.clear();   // what was buffered is dropped
        LinkFailure failure;
        if (fixed_) return failure;
        if (std::find(script_.refusedSettings.begin(), script_.refusedSettings.end(), lineSetting) !=
            script_.refusedSettings.end())
            failure.error = LinkError::LineSettingRefused;
        else
            lineSetting_ = lineSetting;
        return failure;
    }

    bool write(const uint8_t* data, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            pending_.push_back(data[i]);
            if (data[i] == CR) frameWritten();
        }
        return true;
    }
    std::string fixedLineSetting() const override { return fixed_ ? "the server's setting" : ""; }
    int readByte(uint8_t& byte) override {
        if (next_ >= reply_.size()) return 0;
        byte = reply_[next_++];
        return 1;
    }

private:
    void frameWritten() {
        const std::string payload(pending_.begin() + 1, pending_.end() - 6);
        pending_.clear();
        script_.requests.push_back({comNo_, lineSetting_, payload});
        reply_.clear();
        next_ = 0;
        // Behind a fixed port the line is always at the controller's setting.
        if (comNo_ != script_.comNo || (!fixed_ && lineSetting_ != script_.lineSetting)) return;
        if (const auto raw = script_.rawReplies.find(commandOf(payload)); raw != script_.rawReplies.end()) {
            reply_ = raw->second;
            return;
        }
        const auto found = script_.replies.find(commandOf(payload));
        if (found != script_.replies.end()) reply_ = buildReplyFrame(found->second);
    }

    ControllerScript& script_;
    int comNo_;
    std::string lineSetting_;
    bool fixed_;
    bool network_;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> reply_;
    std::size_t next_ = 0;
};

// A link on the fake clock in front of the scripted controller.
struct ControllerRig {
    ControllerRig() : link(clock) {
        link.setOpener([this](int comNo, const std::string& lineSetting, const OpenWait&) {
            OpenResult result;
            script.opens.push_back(comNo);
            for (int missing : script.missingPorts)
                if (missing == comNo) {
                    result.failure.error = LinkError::NoSuchPort;
                    return result;
                }
            const bool fixed = std::find(script.fixedPorts.begin(), script.fixedPorts.end(), comNo) != script.fixedPorts.end();
            const bool network =
                std::find(script.networkPorts.begin(), script.networkPorts.end(), comNo) != script.networkPorts.end();
            auto device = std::make_unique<ControllerDevice>(script, comNo, lineSetting, fixed, network);
            for (const std::string& refused : script.refusedSettings)
                if (refused == lineSetting) {
                    result.failure.error = LinkError::LineSettingRefused;
                    // A network server that refused the setting is still connected.
                    if (network) result.refusedConnection = std::move(device);
                    return result;
                }
            result.device = std::move(device);
            return result;
        });
    }
    // The pauses of the sequence itself: the 3 ms and 10 ms pauses of every
    // request's bytes left out.
    std::vector<int> sequencePauses() const {
        std::vector<int> out;
        for (int ms : clock.sleeps)
            if (ms != 3 && ms != 10) out.push_back(ms);
        return out;
    }

    ControllerScript script;
    linktest::FakeClock clock;
    Link link;
};

// Reply payloads of the right lengths for each command the sequences read.
inline std::map<std::string, std::string> answeringEverything(const std::string& id = "07") {
    return {
        {"AC", "00AC" + id},                               // 13-byte frame
        {"AB", id + "AB" "20240102030405" "Z"},            // 26-byte frame
        {"AA", id + "AA"},
        {"DB", id + "DB" "QX530RM3" "V3.20-01"},
        {"AS", id + "AS" "12345678"},
        {"JF", id + "JF"},
        {"DC", id + "DC"},
        {"HA", id + "HA"},
        {"IH", id + "IH"},
        {"JD", id + "JD"},
        {"HK", id + "HK"},
        {"AE", id + "AE"},
        {"PJ", id + "PJ" "20240102030405" "1001" "----"},     // 33-byte frame
    };
}

}  // namespace opstest
