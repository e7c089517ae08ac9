#pragma once
// Faults worked into the controller's replies: which fault a command gets
// (scripted per command, optionally for its first requests only) and the
// bytes the program then sees on the line. No line and no thread of its own.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// What the simulator does with one kind of command.
enum class Fault {
    None,          // a correct reply
    Silent,        // no reply at all
    BadCrc,        // a wrong CRC digit
    LowerCaseCrc,  // CRC digits in lower case; an unread reply character is chosen so that one is A-F
    WrongLength,   // one payload character more than the documented length
    ShortLength,   // one payload character fewer
    NoiseBeforeEtx,// a few bytes of noise (no CR) before the frame
    NoiseWithCr,   // a few bytes of noise ending in a CR before the frame, as a line hit mid-reply
    Vanish,        // the device disappears, as a pulled USB adapter would
    VanishMidReply,// half of the reply frame, then the device disappears
    Flood,         // an ETX and 100,000 bytes without a CR instead of the reply
};

struct Behaviour {
    Fault fault = Fault::None;
    int delayMs = 0;      // wait before replying
    int failFirst = -1;   // >= 0: apply the fault only to the first N requests, then reply correctly
};

// True when the program gets a reply, whole or not, under this fault.
bool leavesAReply(Fault fault);

class FaultInjector {
public:
    // Scripting by command letters, "*" for console text. Scripting a
    // command again starts its count of requests again.
    void script(const std::string& command, Behaviour behaviour);
    void clear();

    // The fault and delay for the next accepted request of this command;
    // counts it against failFirst.
    Behaviour next(const std::string& command);

    // The bytes the program gets for this reply payload under the fault;
    // none for Silent and Vanish.
    static std::vector<uint8_t> replyBytes(std::string payload, Fault fault);

    // What the line carries when several controllers answer at once: their
    // reply frames on top of each other from the same moment. An RS-485 line
    // rests high and a driver pulling a bit low wins, so each byte is the AND
    // of the bytes sent at that position (a frame that has ended sends
    // nothing: all ones). The result never makes a valid frame.
    static std::vector<uint8_t> collidingBytes(const std::vector<std::string>& payloads);

private:
    std::map<std::string, Behaviour> behaviours_;
    std::map<std::string, int> seen_;   // requests since each command was scripted
};

}  // namespace sim
