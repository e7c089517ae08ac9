#pragma once
// The pieces of the JSON lines the program writes by hand: strings that stay
// valid JSON whatever bytes they hold, and hex for bytes kept exactly.
#include <optional>
#include <string>
#include <string_view>

namespace store {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool isUtf8(std::string_view bytes);

// The bytes as a JSON string literal, quotes included: quotes, backslashes
// and control characters escaped, valid UTF-8 as it stands, and each byte
// that is no part of valid UTF-8 as the character of the same number
// (\u00XX), so that the line is valid JSON and nothing is dropped.
std::string jsonQuoted(std::string_view bytes);

// The bytes as UTF-8 text: valid UTF-8 as it stands, each other byte as
// the character of the same number, as jsonQuoted writes it.
std::string utf8Text(std::string_view bytes);

// "30F1" for the bytes 0x30 0xF1; and back (nullopt for anything else than
// pairs of hex digits).
std::string hexOf(std::string_view bytes);
std::optional<std::string> bytesOfHex(std::string_view hex);

}  // namespace store
