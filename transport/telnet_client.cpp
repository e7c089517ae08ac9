/*
 * Implements the Telnet side of a link, with optional COM-PORT-OPTION line control. start queues
 * the opening negotiation, sendData escapes payload bytes into outgoing_, and takeOutgoing hands
 * everything queued to the transport, so nothing is sent until it is called. receive runs a byte
 * state machine kept in rx_ across calls: it separates data from commands, answers option verbs
 * through onVerb and collects subnegotiations for onSubnegotiation. requestLineSetting queues four
 * settings and marks the expected answers in pendingAnswers_. checkAnswer clears those marks as
 * matching answers arrive, and refuseSetting ends the wait at the first mismatch or refusal.
 */
#include "transport/telnet_client.h"

namespace telnet {

namespace {

constexpr uint8_t CR = 0x0D, NUL = 0x00;
constexpr uint8_t DataBits = 8, StopBits = 1;

// Command values are used as shift counts, so each must be below the width of unsigned.
unsigned bit(uint8_t command) { return 1u << command; }

const char* parityName(unsigned value) {
    switch (value) {
    case ParityNone: return "none";
    case ParityOdd: return "odd";
    case ParityEven: return "even";
    case ParityMark: return "mark";
    case ParitySpace: return "space";
    }
    return "unknown";
}

}  // namespace

Client::Client(bool comPortControl) : comPortControl_(comPortControl) {}

// We agree to do binary always, and COM-PORT only when this client was built with line control.
bool Client::acceptsForUs(uint8_t option) const {
    return option == OptionBinary || (option == OptionComPort && comPortControl_);
}

bool Client::acceptsForHim(uint8_t option) const { return option == OptionBinary; }

// Marking WantYes before asking lets onVerb take the server's agreement as the answer, without
// replying to it.
void Client::start() {
    us_[OptionBinary] = State::WantYes;
    queueCommand(WILL, OptionBinary);
    him_[OptionBinary] = State::WantYes;
    queueCommand(DO, OptionBinary);
    if (comPortControl_) {
        us_[OptionComPort] = State::WantYes;
        // Offered tells onVerb that the server's answer to COM-PORT is to be recorded.
        comPort_ = ComPort::Offered;
        queueCommand(WILL, OptionComPort);
    }
}

void Client::queueCommand(uint8_t verb, uint8_t option) {
    outgoing_.insert(outgoing_.end(), {IAC, verb, option});
}

void Client::sendData(const uint8_t* data, std::size_t count) {
    const bool binary = binaryToServer();
    for (std::size_t i = 0; i < count; ++i) {
        outgoing_.push_back(data[i]);
        // IAC is doubled so the server reads it as data; outside binary mode, CR is followed by
        // NUL, so 0D FF goes out as 0D 00 FF FF.
        if (data[i] == IAC) outgoing_.push_back(IAC);
        else if (data[i] == CR && !binary) outgoing_.push_back(NUL);
    }
}

std::vector<uint8_t> Client::takeOutgoing() {
    std::vector<uint8_t> bytes;
    // The swap hands over the queued bytes without copying and leaves outgoing_ empty for what is
    // queued next.
    bytes.swap(outgoing_);
    return bytes;
}

void Client::receive(const uint8_t* bytes, std::size_t count, std::vector<uint8_t>& data) {
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        // rx_ persists across calls, so a command split between two reads is completed by the next
        // one.
        switch (rx_) {
        case Rx::DataCr:
            // Plain Telnet sends a bare CR as CR NUL; the NUL is not data.
            rx_ = Rx::Data;
            // Only a NUL directly after CR is dropped; any other byte falls through and is handled
            // as ordinary data.
            if (b == NUL) break;
            [[fallthrough]];
        case Rx::Data:
            if (b == IAC) {
                rx_ = Rx::Iac;
            } else {
                data.push_back(b);
                if (b == CR && !binaryFromServer()) rx_ = Rx::DataCr;
            }
            break;
        case Rx::Iac:
            // IAC IAC is one data byte 0xFF.
            if (b == IAC) {
                data.push_back(IAC);
                rx_ = Rx::Data;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                verb_ = b;
                rx_ = Rx::Verb;
            } else if (b == SB) {
                sub_.clear();
                subTooLong_ = false;
                rx_ = Rx::Sub;
            } else {
                rx_ = Rx::Data;   // NOP, GA, BRK, a stray SE ...: nothing for the line
            }
            break;
        case Rx::Verb:
            onVerb(verb_, b);
            rx_ = Rx::Data;
            break;
        case Rx::Sub:
            if (b == IAC) {
                rx_ = Rx::SubIac;
            } else if (sub_.size() < MaxSubnegotiation) {
                sub_.push_back(b);
            } else {
                // Bytes past MaxSubnegotiation are dropped, and the marked subnegotiation is then
                // discarded whole at SE.
                subTooLong_ = true;
            }
            break;
        case Rx::SubIac:
            if (b == IAC) {
                if (sub_.size() < MaxSubnegotiation) sub_.push_back(IAC);
                else subTooLong_ = true;
                rx_ = Rx::Sub;
            } else if (b == SE) {
                if (!subTooLong_) onSubnegotiation();
                rx_ = Rx::Data;
            } else {
                // A command inside a subnegotiation ends it unfinished; the
                // command itself is taken as such.
                rx_ = Rx::Iac;
                // The byte is handled again in the Iac state; when i is 0, the unsigned wrap is
                // undone by the loop's ++i.
                --i;
            }
            break;
        }
    }
}

void Client::onVerb(uint8_t verb, uint8_t option) {
    // The Q method of RFC 1143 without its queue: an answer only for a change,
    // so that two sides never loop on each other's answers.
    const bool forUs = verb == DO || verb == DONT;
    const bool enable = verb == DO || verb == WILL;
    State& state = forUs ? us_[option] : him_[option];
    const bool accepts = forUs ? acceptsForUs(option) : acceptsForHim(option);
    const uint8_t yes = forUs ? WILL : DO;
    const uint8_t no = forUs ? WONT : DONT;
    if (enable) {
        // Already on: no answer is sent, which keeps the two sides from echoing each other.
        if (state == State::Yes) return;
        // The server's yes answers our own request, so it is taken without a reply.
        if (state == State::WantYes) {
            state = State::Yes;
        } else if (accepts) {
            state = State::Yes;
            queueCommand(yes, option);
        } else {
            queueCommand(no, option);
        }
    } else {
        if (state == State::No) return;
        // A reply is due only when turning off something that was on; a refusal of our own request
        // just moves the state to No.
        if (state == State::Yes) queueCommand(no, option);
        state = State::No;
    }
    if (forUs && option == OptionComPort && comPort_ != ComPort::NotAsked) {
        // For example, a DONT COM-PORT answering our WILL moves WantYes to No, makes the option
        // Refused and ends any line setting still waiting.
        comPort_ = state == State::Yes ? ComPort::Agreed : ComPort::Refused;
        // A purge nobody will answer is no longer pending.
        if (comPort_ == ComPort::Refused) purgePending_ = false;
        if (comPort_ == ComPort::Refused && setting_ == Setting::Waiting)
            refuseSetting("the server does not take line settings (no RFC 2217 COM-PORT-OPTION)");
    }
}

void Client::requestLineSetting(const LineSetting& setting) {
    asked_ = setting;
    refusal_.clear();
    if (!comPortControl_ || comPort_ == ComPort::Refused) {
        // Waiting is set first because refuseSetting acts only on a waiting setting.
        setting_ = Setting::Waiting;
        refuseSetting("the server does not take line settings (no RFC 2217 COM-PORT-OPTION)");
        return;
    }
    setting_ = Setting::Waiting;
    // The speed goes as four big-endian bytes: 115200 is sent as 00 01 C2 00.
    const auto baud = static_cast<uint32_t>(setting.baud);
    queueSub(SetBaudRate, {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                           static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)});
    queueSub(SetDataSize, {DataBits});
    queueSub(SetParity, {setting.evenParity ? ParityEven : ParityNone});
    queueSub(SetStopSize, {StopBits});
    // All four answers are now expected; the settings are also sent while the COM-PORT offer is
    // still unanswered, and a later refusal ends the wait in onVerb.
    pendingAnswers_ = bit(SetBaudRate) | bit(SetDataSize) | bit(SetParity) | bit(SetStopSize);
}

void Client::requestPurge() {
    if (!comPortControl_ || comPort_ == ComPort::Refused) return;   // nobody would answer it
    queueSub(PurgeData, {PurgeBoth});
    purgePending_ = true;
}

void Client::queueSub(uint8_t command, const std::vector<uint8_t>& value) {
    // Only the value bytes are IAC-doubled; the header and the closing IAC SE are sent as they
    // are.
    outgoing_.insert(outgoing_.end(), {IAC, SB, OptionComPort, command});
    for (const uint8_t b : value) {
        outgoing_.push_back(b);
        if (b == IAC) outgoing_.push_back(IAC);
    }
    outgoing_.insert(outgoing_.end(), {IAC, SE});
}

void Client::onSubnegotiation() {
    if (sub_.size() < 2 || sub_[0] != OptionComPort) return;   // nothing else was agreed to
    const uint8_t answer = sub_[1];
    // Server answers are numbered as the command plus ServerReplyOffset; anything at or below it
    // is not an answer.
    if (answer <= ServerReplyOffset) return;
    const std::vector<uint8_t> value(sub_.begin() + 2, sub_.end());
    if (answer == PurgeData + ServerReplyOffset) {
        purgePending_ = false;
        return;
    }
    // Line and modem state notices and flow control answers need nothing here.
    checkAnswer(static_cast<uint8_t>(answer - ServerReplyOffset), value);
}

void Client::checkAnswer(uint8_t command, const std::vector<uint8_t>& value) {
    if (command < SetBaudRate || command > SetStopSize) return;
    // An answer that comes when nothing is waiting, or comes a second time, is ignored.
    if (setting_ != Setting::Waiting || !(pendingAnswers_ & bit(command))) return;
    pendingAnswers_ &= ~bit(command);
    if (command == SetBaudRate) {
        if (value.size() != 4) return refuseSetting("the server answered the speed with a malformed value");
        // The speed answer is read back big-endian, as it was sent.
        const uint32_t baud = (uint32_t{value[0]} << 24) | (uint32_t{value[1]} << 16) | (uint32_t{value[2]} << 8) |
                              uint32_t{value[3]};
        if (baud != static_cast<uint32_t>(asked_.baud))
            return refuseSetting("the server set " + std::to_string(baud) + " baud, not " +
                                 std::to_string(asked_.baud));
    } else {
        if (value.size() != 1) return refuseSetting("the server answered a line setting with a malformed value");
        const unsigned got = value[0];
        if (command == SetDataSize && got != DataBits)
            return refuseSetting("the server set " + std::to_string(got) + " data bits, not 8");
        if (command == SetStopSize && got != StopBits)
            return refuseSetting("the server set stop size " + std::to_string(got) + ", not 1 stop bit");
        const unsigned parity = asked_.evenParity ? ParityEven : ParityNone;
        if (command == SetParity && got != parity)
            return refuseSetting(std::string("the server set parity ") + parityName(got) + ", not " +
                                 parityName(parity));
    }
    // Confirmed only once all four answers have arrived without a mismatch.
    if (pendingAnswers_ == 0) setting_ = Setting::Confirmed;
}

void Client::refuseSetting(std::string why) {
    if (setting_ != Setting::Waiting) return;   // the first reason stands
    setting_ = Setting::Refused;
    // Clearing the marks makes any answers still on their way be ignored.
    pendingAnswers_ = 0;
    refusal_ = std::move(why);
}

}  // namespace telnet
