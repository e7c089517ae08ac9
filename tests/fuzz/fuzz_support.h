#pragma once
// What the text fuzzers share: a broken invariant aborts with the input shown,
// and an input is cut into tagged records at NUL bytes.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "invariant broken: %s\n--- text ---\n%.*s\n", what, static_cast<int>(text.size()),
                 text.data());
    std::abort();
}

inline void check(bool condition, const char* what, std::string_view text) {
    if (!condition) fail(what, text);
}

// A record: its first byte says what it is, the rest is its text.
struct Record {
    char tag = 0;
    std::string_view text;
};

// The input as records separated by NUL bytes (text from /sys, /proc and file
// names never holds one); empty pieces are skipped.
inline std::vector<Record> records(std::string_view input) {
    std::vector<Record> result;
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        const std::string_view piece = input.substr(0, end);
        if (!piece.empty()) result.push_back({piece[0], piece.substr(1)});
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }
    return result;
}

}  // namespace fuzz
