#pragma once
// Request and reply frames: SOH payload STX crc CR and ETX payload EOT crc CR,
// with CRC-16/ARC written as four upper-case hexadecimal digits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, CR = 0x0D;

// CRC-16/ARC, a byte at a time through the split low/high tables.
uint16_t crc16Arc(const uint8_t* data, std::size_t count, uint16_t crc = 0);

// Two upper-case digits of a byte, high nibble first.
std::array<char, 2> ByteToHex(uint8_t value);

// Four digits of a CRC: high byte first, each high nibble first.
std::string crcDigits(uint16_t crc);

// The whole request frame for a payload (n + 7 bytes).
std::vector<uint8_t> buildRequestFrame(const std::string& payload);
// The whole reply frame for a reply payload; used by the simulator and tests.
std::vector<uint8_t> buildReplyFrame(const std::string& payload);

// The four CRC digits of the request frame SOH payload STX.
std::string requestCrcDigits(const std::string& payload);

// A reply frame's CRC check: the CRC of ETX .. the first EOT must be the four
// digits right after that EOT. Bytes past `length` do not count.
bool replyCrcMatches(const uint8_t* data, std::size_t length);

// A request frame's CRC check: the four digits before the final CR are the
// CRC of everything before them. False for a frame shorter than SOH STX crc CR.
bool requestCrcMatches(const uint8_t* data, std::size_t length);
