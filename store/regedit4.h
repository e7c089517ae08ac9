#pragma once
// The REGEDIT4 text form of registry keys and values: a pure parser and
// writer, so that they can be fed anything. No Qt, no files here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::regedit4 {

enum class ValueType { Dword, Sz };

struct Value {
    std::string name;
    ValueType type = ValueType::Sz;
    uint32_t dword = 0;
    std::string text;
    bool operator==(const Value&) const = default;
};

struct Key {
    std::string path;             // without the brackets
    std::vector<Value> values;    // in file order, names unique (case-insensitively)
    bool operator==(const Key&) const = default;
};

using File = std::vector<Key>;

// "REGEDIT4", then [key] lines each followed by "name"=dword:XXXXXXXX or
// "name"="text" lines (\\ and \" escaped in quoted texts); blank lines and
// ;-comments anywhere. Key paths and value names compare case-insensitively; a
// later value of the same name replaces the earlier one, a key given twice is
// one key. Anything else: nullopt.
std::optional<File> parse(std::string_view text);
// The text form of a file; parse() reads it back equal.
std::string serialize(const File& file);

// Registry names compare without regard to ASCII letter case.
bool sameName(std::string_view a, std::string_view b);

} // namespace store::regedit4
