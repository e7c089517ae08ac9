#pragma once
// UTF-8 read one character at a time, strictly: a byte that starts no valid
// sequence (a stray continuation byte, a cut-off or overlong sequence, a
// surrogate, anything past U+10FFFF) is one character of its own, marked
// invalid. Text from files, devices and the network is not to be trusted to
// be UTF-8.
#include <cstddef>
#include <string_view>

struct Utf8Char {
    char32_t code = 0;        // the code point; for an invalid byte, the byte itself
    std::size_t length = 1;   // bytes it takes, 1 to 4
    bool valid = false;
};

// The character that starts at `at` (at < text.size()).
Utf8Char utf8CharAt(std::string_view text, std::size_t at);
