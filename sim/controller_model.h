#pragma once
// The controller's side of the protocol as a function of a request and the
// controller's state: which requests it takes, what it replies and what the
// request changes. No line, no thread and no clock of its own: the time of
// each request comes with it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct Identity {
    std::string controllerId = "01";
    std::string model = "QX530RM3";     // DB reply, 8 characters
    std::string version = "03.20-01";   // DB reply, 8 characters
    std::string serial = "00012345";    // AS reply, 8 characters
};

struct Request {
    std::string payload;      // between SOH and STX
    bool crcOk = false;
    int baud = 0;             // speed found on the line when it came
    std::chrono::system_clock::time_point time;
};

// A request frame SOH .. CR as received: its payload and whether its CRC
// matches (baud and time are the caller's to fill in).
Request requestOf(const std::vector<uint8_t>& frame);

// The command letters a payload stands for, as used for scripting ("00AC"
// -> "AC"); "*" for console text.
std::string commandOf(const std::string& payload);

struct Answer {
    std::string command;      // commandOf the payload
    bool accepted = false;    // right speed, address and CRC: carried out and answered
    std::string reply;        // the reply payload when accepted
    std::string acknowledged; // an IB: the record it acknowledged, if any
};

class ControllerModel {
public:
    ControllerModel(Identity identity, int settingIndex);

    // Carries the request out when it is the controller's to take. An
    // accepted AE switches the line setting at once: requests are handled one
    // at a time, so the next one is checked against the new setting whether
    // or not the reply got out.
    Answer answer(const Request& request);

    int settingIndex() const { return settingIndex_; }
    void setSettingIndex(int index) { settingIndex_ = index; }
    // Input states DI1..DI4 in the PJ replies, e.g. "101x".
    void setInputs(const std::string& fourChars) { inputs_ = fourChars; }
    // Records to hand over, oldest first (see SimController). Each PJ reply
    // carries the oldest until an IB acknowledges it: an IB acknowledges the
    // record of the last PJ reply, if that carried one, and nothing else.
    void queuePollRecords(const std::vector<std::string>& records);
    std::size_t heldRecords() const { return records_.size(); }
    // The records acknowledged so far, as their 24 field characters, in order.
    const std::vector<std::string>& acknowledged() const { return acknowledged_; }
    // The exact reply payload for the next accepted request of this command.
    void setNextReplyPayload(const std::string& command, const std::string& payload);

private:
    std::string replyFor(const std::string& command, std::chrono::system_clock::time_point now);

    Identity identity_;
    int settingIndex_;
    std::chrono::seconds clockOffset_{0};   // set by AA
    std::string inputs_ = "0000";
    std::map<std::string, std::string> nextReplies_;
    std::deque<std::string> records_;
    bool recordHandedOver_ = false;   // the last PJ reply carried records_.front()
    std::vector<std::string> acknowledged_;
};

}  // namespace sim
