/*
 * Decides per command which fault a reply gets, and produces the bytes the program then sees.
 * script stores a Behaviour and restarts that command's count. next returns the Behaviour and
 * drops its fault once failFirst requests have been seen. replyBytes builds the reply with
 * buildReplyFrame and then damages, pads, cuts or replaces it. collidingBytes overlays several
 * reply frames and spoils any result that would still pass its CRC check.
 */
#include "sim/fault_injector.h"

#include <algorithm>
#include <iterator>

#include "link/frame.h"

namespace sim {

namespace {

constexpr std::size_t kFloodBytes = 100000;
const char kNoise[] = {'\x7F', 'U', '#', '\xAA', '\0', '~'};

// Only upper-case A-F count, as buildReplyFrame writes them.
bool hasLetterDigit(const std::string& digits) {
    return std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'A' && c <= 'F'; });
}

// The four bytes before the closing byte of a built reply frame.
std::string crcDigitsOf(const std::string& payload) {
    const std::vector<uint8_t> frame = buildReplyFrame(payload);
    return std::string(frame.end() - 5, frame.end() - 1);
}

// Lower case only matters where a CRC digit is A-F, so one of the four
// characters the program never reads (the ID and the command) is changed
// until the CRC has such a digit.
std::vector<uint8_t> lowerCaseCrcFrame(std::string payload) {
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Tries positions 3 down to 0 and stops as soon as the CRC has a letter. At each position all
    // 36 characters are tried in turn; when none of them gives a letter, the original character is
    // restored and the next position is tried. When nothing works, the frame goes out unchanged
    // and nothing is lowered.
    for (std::size_t pos = std::min<std::size_t>(payload.size(), 4); pos-- > 0 && !hasLetterDigit(crcDigitsOf(payload));) {
        const char original = payload[pos];
        for (char c : alphabet) {
            payload[pos] = c;
            if (hasLetterDigit(crcDigitsOf(payload))) break;
        }
        if (!hasLetterDigit(crcDigitsOf(payload))) payload[pos] = original;
    }
    std::vector<uint8_t> frame = buildReplyFrame(payload);
    // Only the four CRC bytes are lowered; payload letters stay as they are.
    for (std::size_t i = frame.size() - 5; i < frame.size() - 1; ++i)
        if (frame[i] >= 'A' && frame[i] <= 'F') frame[i] = static_cast<uint8_t>(frame[i] - 'A' + 'a');
    return frame;
}

}  // namespace

// VanishMidReply counts as leaving a reply, since half a frame still arrives.
bool leavesAReply(Fault fault) { return fault != Fault::Silent && fault != Fault::Vanish && fault != Fault::Flood; }

void FaultInjector::script(const std::string& command, Behaviour behaviour) {
    behaviours_[command] = behaviour;
    seen_[command] = 0;
}

void FaultInjector::clear() {
    behaviours_.clear();
    seen_.clear();
}

// A command that was never scripted gets the default Behaviour: no fault and no delay.
Behaviour FaultInjector::next(const std::string& command) {
    const auto found = behaviours_.find(command);
    if (found == behaviours_.end()) return {};
    Behaviour now = found->second;
    const int seen = seen_[command]++;
    // seen is the count before this request: with failFirst 2 the first two requests are faulted
    // and the third gets a correct reply; failFirst 0 never faults. The delay is kept either way.
    if (now.failFirst >= 0 && seen >= now.failFirst) now.fault = Fault::None;
    return now;
}

std::vector<uint8_t> FaultInjector::replyBytes(std::string payload, Fault fault) {
    switch (fault) {
    case Fault::Silent:
    case Fault::Vanish:
        return {};
    case Fault::WrongLength:
        return buildReplyFrame(payload + "0");
    case Fault::ShortLength:
        // An empty payload stays empty, so its frame has the right length.
        if (!payload.empty()) payload.pop_back();
        return buildReplyFrame(payload);
    case Fault::NoiseBeforeEtx:
    case Fault::NoiseWithCr: {
        std::vector<uint8_t> bytes(std::begin(kNoise), std::end(kNoise));
        if (fault == Fault::NoiseWithCr) bytes.push_back(CR);
        const std::vector<uint8_t> frame = buildReplyFrame(payload);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    }
    case Fault::BadCrc: {
        std::vector<uint8_t> frame = buildReplyFrame(payload);
        // The last CRC digit becomes '1' if it was '0', and '0' otherwise, so it always differs.
        uint8_t& digit = frame[frame.size() - 2];
        digit = digit == '0' ? '1' : '0';
        return frame;
    }
    case Fault::LowerCaseCrc:
        return lowerCaseCrcFrame(std::move(payload));
    case Fault::VanishMidReply: {
        std::vector<uint8_t> frame = buildReplyFrame(payload);
        // Rounded down: an 11-byte frame leaves 5 bytes.
        frame.resize(frame.size() / 2);
        return frame;
    }
    case Fault::Flood: {
        // 100,000 bytes in all, the first of them ETX.
        std::vector<uint8_t> flood(kFloodBytes, '7');
        flood.front() = ETX;
        return flood;
    }
    case Fault::None:
        break;
    }
    return buildReplyFrame(payload);
}

std::vector<uint8_t> FaultInjector::collidingBytes(const std::vector<std::string>& payloads) {
    std::vector<uint8_t> line;
    for (const std::string& payload : payloads) {
        const std::vector<uint8_t> frame = buildReplyFrame(payload);
        // Bytes past the end of a shorter frame are taken as 0xFF, so the longer frame's tail
        // comes through unchanged.
        if (frame.size() > line.size()) line.resize(frame.size(), 0xFF);
        for (std::size_t i = 0; i < frame.size(); ++i) line[i] &= frame[i];
    }
    // Two replies that differ only where the AND keeps one of them could
    // still read as that one: its CRC is spoilt, as a real collision would.
    if (line.size() >= 2 && replyCrcMatches(line.data(), line.size())) {
        // The same digit flip as BadCrc. No payloads give an empty line; a single payload gives
        // its own frame with a spoilt CRC.
        uint8_t& digit = line[line.size() - 2];
        digit = digit == '0' ? '1' : '0';
    }
    return line;
}

}  // namespace sim
