/*
 * Checks, escapes and hex-encodes byte strings for hand-written JSON lines. utf8SequenceAt
 * measures one well-formed UTF-8 sequence at the front of the bytes, and isUtf8, jsonQuoted and
 * utf8Text each walk their input with it. When it finds no valid sequence, the byte is taken as
 * the code point of the same number, so jsonQuoted and utf8Text agree on such bytes. hexOf and
 * bytesOfHex turn bytes into uppercase hex pairs and back.
 */
#include "store/json_text.h"

#include <cstdio>

namespace store {

namespace {

// The length of the valid UTF-8 sequence at the start of bytes, 0 when none.
std::size_t utf8SequenceAt(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    // Below 0x80 a byte is a whole character; lead bytes 0x80 to 0xC1 and above 0xF4 fall through
    // to the final else and give 0.
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;   // the bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;        // overlong
        if (lead == 0xED) high = 0x9F;       // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;        // overlong
        if (lead == 0xF4) high = 0x8F;       // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid, so its lead byte is handled
    // alone by the callers.
    if (bytes.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        // Stops at the first byte with no valid sequence; empty input is valid.
        const std::size_t n = utf8SequenceAt(bytes);
        if (n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

std::string jsonQuoted(std::string_view bytes) {
    std::string out = "\"";
    while (!bytes.empty()) {
        const std::size_t n = utf8SequenceAt(bytes);
        const unsigned char c = static_cast<unsigned char>(bytes[0]);
        if (n == 1 && c == '"') {
            out += "\\\"";
        } else if (n == 1 && c == '\\') {
            out += "\\\\";
        } else if (n == 0 || c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(bytes.substr(0, n));
        }
        // An invalid byte advances the walk by one, so the loop moves forward on any input.
        bytes.remove_prefix(n == 0 ? 1 : n);
    }
    out += '"';
    return out;
}

std::string utf8Text(std::string_view bytes) {
    std::string out;
    while (!bytes.empty()) {
        const std::size_t n = utf8SequenceAt(bytes);
        if (n == 0) {
            const auto c = static_cast<unsigned char>(bytes[0]);
            // Only bytes of 0x80 and above reach here, because lower bytes are always one-byte
            // sequences. They get their two-byte form: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out.append(bytes.substr(0, n));
        }
        bytes.remove_prefix(n == 0 ? 1 : n);
    }
    return out;
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        // The high nibble comes first, so the byte 0x30 gives "30".
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
    // An odd length is refused. Lowercase digits are accepted, even though hexOf writes uppercase.
    if (hex.size() % 2 != 0) return std::nullopt;
    const auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // high * 16 + low lies between 0 and 255, so one char holds it.
        out += static_cast<char>(high * 16 + low);
    }
    return out;
}

}  // namespace store
