#pragma once
// The client side of a Telnet connection to a serial device server, as a
// state machine over bytes with no socket of its own: data in both
// directions with IAC doubled, TRANSMIT-BINARY asked for both ways, every
// other option refused, and (when asked for) the COM-PORT-OPTION of RFC 2217
// to set the server's line and check the value it answers with.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/line_settings.h"

namespace telnet {

constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OptionBinary = 0;
constexpr uint8_t OptionComPort = 44;
// COM-PORT-OPTION commands from the client; the server answers each at +100.
constexpr uint8_t SetBaudRate = 1, SetDataSize = 2, SetParity = 3, SetStopSize = 4, PurgeData = 12;
// PURGE-DATA values: the server's receive buffer, its transmit buffer, both.
constexpr uint8_t PurgeReceive = 1, PurgeTransmit = 2, PurgeBoth = 3;
constexpr uint8_t ServerReplyOffset = 100;
constexpr uint8_t ParityNone = 1, ParityOdd = 2, ParityEven = 3, ParityMark = 4, ParitySpace = 5;

class Client {
public:
    // comPortControl: ask for the COM-PORT-OPTION and let line settings be set.
    explicit Client(bool comPortControl);

    // The opening offers: WILL and DO TRANSMIT-BINARY, WILL COM-PORT-OPTION.
    void start();

    // Data for the serial line: IAC doubled, and while the server has not
    // agreed to binary from us, CR sent as CR NUL as plain Telnet wants.
    void sendData(const uint8_t* data, std::size_t count);

    // Bytes from the server: the data among them appended to `data`, the
    // answers to its negotiation queued for sending.
    void receive(const uint8_t* bytes, std::size_t count, std::vector<uint8_t>& data);

    // Everything queued for the server since the last call.
    std::vector<uint8_t> takeOutgoing();
    bool hasOutgoing() const { return !outgoing_.empty(); }

    // Where the COM-PORT-OPTION stands: offered and not yet answered,
    // agreed, or refused by the server.
    enum class ComPort { Offered, Agreed, Refused, NotAsked };
    ComPort comPort() const { return comPort_; }

    // Asks the server for speed, 8 data bits, the parity and 1 stop bit.
    void requestLineSetting(const LineSetting& setting);

    // The line setting asked for: waiting for the server's answers, taken
    // with the values asked for, or answered with another value (refused).
    enum class Setting { NotAsked, Waiting, Confirmed, Refused };
    Setting setting() const { return setting_; }
    // Why the setting is refused: "the server set 9600 baud, not 19200".
    const std::string& refusal() const { return refusal_; }

    // Asks the server to drop what it holds for the line in both directions
    // (PURGE-DATA): bytes from the line not yet sent to us and bytes of ours
    // not yet written to the line. The server answers in order, so every data
    // byte that arrives before the answer was on its way before the purge.
    void requestPurge();
    // False from requestPurge() until the server's answer has come.
    bool purgeAnswered() const { return !purgePending_; }

    // TRANSMIT-BINARY as agreed: ours (we send binary) and the server's.
    bool binaryToServer() const { return us_[OptionBinary] == State::Yes; }
    bool binaryFromServer() const { return him_[OptionBinary] == State::Yes; }

    // Limits that keep a hostile server from growing anything without bound.
    static constexpr std::size_t MaxSubnegotiation = 64;

private:
    enum class State : uint8_t { No, WantYes, Yes };
    enum class Rx : uint8_t { Data, Iac, Verb, Sub, SubIac, DataCr };

    bool acceptsForUs(uint8_t option) const;
    bool acceptsForHim(uint8_t option) const;
    void queueCommand(uint8_t verb, uint8_t option);
    void queueSub(uint8_t command, const std::vector<uint8_t>& value);
    void onVerb(uint8_t verb, uint8_t option);
    void onSubnegotiation();
    void checkAnswer(uint8_t command, const std::vector<uint8_t>& value);
    void refuseSetting(std::string why);

    bool comPortControl_;
    State us_[256] = {};
    State him_[256] = {};
    ComPort comPort_ = ComPort::NotAsked;

    Rx rx_ = Rx::Data;
    uint8_t verb_ = 0;
    std::vector<uint8_t> sub_;
    bool subTooLong_ = false;
    std::vector<uint8_t> outgoing_;

    Setting setting_ = Setting::NotAsked;
    LineSetting asked_;
    unsigned pendingAnswers_ = 0;   // bit per command 1..4 still to be answered
    bool purgePending_ = false;
    std::string refusal_;
};

}  // namespace telnet
