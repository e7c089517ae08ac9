/*
 * Builds the request and reply frames and checks their CRCs. Both frame kinds come from one
 * builder that differs only in the start and mark bytes. The CRC is CRC-16/ARC over start byte,
 * payload and mark, sent as four hex digits. The check functions recompute it over the received
 * bytes and compare it digit by digit.
 */
#include "link/frame.h"

namespace {

// The standard CRC-16/ARC table (reflected 0x8005), split into its low and
// high bytes as the byte-wise update below wants them.
struct CrcTables {
    uint8_t low[256];
    uint8_t high[256];
    // Each entry shifts i right eight times, XORing 0xA001 whenever the bit shifted out was 1;
    // constexpr lets kTables be filled at compile time.
    constexpr CrcTables() : low(), high() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
            low[i] = static_cast<uint8_t>(crc & 0xFF);
            high[i] = static_cast<uint8_t>(crc >> 8);
        }
    }
};
constexpr CrcTables kTables;

// The same as crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF], with the 16-bit table entry kept as
// two byte halves.
void crcStep(uint8_t& low, uint8_t& high, uint8_t byte) {
    const uint8_t index = low ^ byte;
    low = kTables.low[index] ^ high;
    high = kTables.high[index];
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

std::vector<uint8_t> buildFrame(uint8_t start, uint8_t mark, const std::string& payload) {
    std::vector<uint8_t> frame;
    // Seven extra bytes: start, mark, four CRC digits and CR.
    frame.reserve(payload.size() + 7);
    frame.push_back(start);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(mark);
    // The CRC covers start, payload and mark only, never its own digits or the CR.
    const std::string digits = crcDigits(crc16Arc(frame.data(), frame.size()));
    frame.insert(frame.end(), digits.begin(), digits.end());
    frame.push_back(CR);
    return frame;
}

}  // namespace

uint16_t crc16Arc(const uint8_t* data, std::size_t count, uint16_t crc) {
    uint8_t low = static_cast<uint8_t>(crc & 0xFF);
    uint8_t high = static_cast<uint8_t>(crc >> 8);
    for (std::size_t i = 0; i < count; ++i) crcStep(low, high, data[i]);
    return static_cast<uint16_t>((high << 8) | low);
}

std::array<char, 2> ByteToHex(uint8_t value) {
    return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

// For example, crc 0x1A2B gives "1A2B".
std::string crcDigits(uint16_t crc) {
    const auto high = ByteToHex(static_cast<uint8_t>(crc >> 8));
    const auto low = ByteToHex(static_cast<uint8_t>(crc & 0xFF));
    return {high[0], high[1], low[0], low[1]};
}

std::vector<uint8_t> buildRequestFrame(const std::string& payload) { return buildFrame(SOH, STX, payload); }

std::vector<uint8_t> buildReplyFrame(const std::string& payload) { return buildFrame(ETX, EOT, payload); }

std::string requestCrcDigits(const std::string& payload) {
    // Gives the same digits as buildRequestFrame without building the frame, by passing each
    // partial CRC on as the next seed.
    uint16_t crc = crc16Arc(&SOH, 1);
    crc = crc16Arc(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), crc);
    return crcDigits(crc16Arc(&STX, 1, crc));
}

bool replyCrcMatches(const uint8_t* data, std::size_t length) {
    std::size_t eot = 0;
    while (eot < length && data[eot] != EOT) ++eot;
    // Without an EOT, or with fewer than four bytes after it, there are no digits to compare.
    if (eot == length || length - eot - 1 < 4) return false;
    const std::string expected = crcDigits(crc16Arc(data, eot + 1));
    for (std::size_t k = 0; k < 4; ++k)
        if (data[eot + 1 + k] != static_cast<uint8_t>(expected[k])) return false;
    return true;
}

bool requestCrcMatches(const uint8_t* data, std::size_t length) {
    // Seven bytes is an empty payload: SOH, STX, four digits and CR.
    if (length < 7) return false;
    // length - 5 leaves out the four digits and the final byte.
    const std::string expected = crcDigits(crc16Arc(data, length - 5));
    for (std::size_t k = 0; k < 4; ++k)
        if (data[length - 5 + k] != static_cast<uint8_t>(expected[k])) return false;
    return true;
}
