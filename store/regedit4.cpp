/*
 * Parses and writes the REGEDIT4 text form. parse reads one logical line at a time, where
 * logicalLineEnd lets a quoted value span line breaks. It requires the header first, files each
 * value under the latest key line, and merges repeated keys and value names case-insensitively.
 * serialize writes the header, a blank line before each key and the values in stored order. quote
 * and readQuoted are inverses: they escape and unescape only backslash and double quote.
 */
#include "store/regedit4.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace store::regedit4 {

namespace {

constexpr std::string_view Header = "REGEDIT4";

// Folds ASCII letters only, independent of locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads a quoted text at the start of s (the opening quote included), undoing
// the \\ and \" escapes; advances s past the closing quote.
std::optional<std::string> readQuoted(std::string_view& s) {
    // s is advanced only on success; on nullopt the caller's view is left as it was.
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (i + 1 >= s.size()) return std::nullopt;
            const char next = s[++i];
            // Only the two escapes are known; any other backslash pair rejects the text.
            if (next != '\\' && next != '"') return std::nullopt;
            out.push_back(next);
        } else {
            out.push_back(c);
        }
    }
    // Reaching the end without a closing quote is a failure.
    return std::nullopt;
}

// End of the line that starts the text: the first line break outside a
// quoted text. A stored text may hold line breaks of its own (a card ID that
// was pasted with one), and must not cut its value in two. Comments and key
// lines hold no quoted texts: a quote in them is an ordinary character, and
// their line ends at the first line break.
std::size_t logicalLineEnd(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // A comment or key line ends at the first break, or at npos when it is the last line.
    if (first != std::string_view::npos && (text[first] == ';' || text[first] == '[')) return text.find('\n');
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a backslash skips the next character, so \" does not end the quoted text.
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' && !quoted) {
            return i;
        }
    }
    // With no unquoted break, including an unterminated quote, the rest of the text is one line.
    return std::string_view::npos;
}

std::optional<uint32_t> readDword(std::string_view digits) {
    // At most 8 digits, so the four-bit shifts cannot overflow 32 bits.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Digit by digit: "0000001a" gives 26, and "ffffffff" gives 4294967295.
        value = value << 4 | uint32_t(d);
    }
    return value;
}

void quote(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

} // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::optional<File> parse(std::string_view text) {
    // A UTF-8 byte order mark at the start is skipped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    File file;
    Key* current = nullptr;
    bool headerSeen = false;
    while (!text.empty()) {
        const std::size_t end = logicalLineEnd(text);
        std::string_view line = trim(text.substr(0, end));
        // Consumes the line and its break; npos consumes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank and comment lines are skipped even before the header.
        if (line.empty() || line.front() == ';') continue;
        if (!headerSeen) {
            // The first other line must be exactly the header after trimming.
            if (line != Header) return std::nullopt;
            headerSeen = true;
            continue;
        }
        if (line.front() == '[') {
            // "[]" and a line that opens a bracket without closing it are refused.
            if (line.size() < 3 || line.back() != ']') return std::nullopt;
            const std::string_view path = line.substr(1, line.size() - 2);
            if (path.find_first_of("[]") != std::string_view::npos) return std::nullopt;
            current = nullptr;
            // A repeated key adds its values to the first occurrence. current is reset at every
            // key line and set right after any emplace_back, so growth of file never leaves it
            // dangling.
            for (Key& key : file)
                if (sameName(key.path, path)) current = &key;
            if (!current) current = &file.emplace_back(Key{std::string(path), {}});
            continue;
        }
        // A value line before any key line makes the whole text invalid.
        if (!current) return std::nullopt;
        auto name = readQuoted(line);
        if (!name) return std::nullopt;
        line = trim(line);
        if (line.empty() || line.front() != '=') return std::nullopt;
        line = trim(line.substr(1));
        Value value;
        value.name = *name;
        // The prefix is matched in lowercase only, and 1 to 8 hex digits must end the line.
        if (line.substr(0, 6) == "dword:") {
            auto dword = readDword(line.substr(6));
            if (!dword) return std::nullopt;
            value.type = ValueType::Dword;
            value.dword = *dword;
        } else {
            auto quoted = readQuoted(line);
            // Only spaces and tabs may follow the closing quote.
            if (!quoted || !trim(line).empty()) return std::nullopt;
            value.type = ValueType::Sz;
            value.text = std::move(*quoted);
        }
        const auto same = std::find_if(current->values.begin(), current->values.end(),
                                       [&](const Value& old) { return sameName(old.name, value.name); });
        // A later value of the same name overwrites the earlier one in place. It keeps the earlier
        // position but takes the later name's spelling and type.
        if (same != current->values.end()) *same = std::move(value);
        else current->values.push_back(std::move(value));
    }
    // Text that is empty or holds only blank and comment lines has no header and is refused.
    if (!headerSeen) return std::nullopt;
    return file;
}

std::string serialize(const File& file) {
    std::string out(Header);
    out += "\n";
    for (const Key& key : file) {
        out += "\n[";
        out += key.path;
        out += "]\n";
        for (const Value& value : key.values) {
            quote(out, value.name);
            out += '=';
            if (value.type == ValueType::Dword) {
                char digits[16];
                // Eight lowercase hex digits: "dword:" plus 8 characters plus NUL fits in 16.
                std::snprintf(digits, sizeof digits, "dword:%08x", unsigned(value.dword));
                out += digits;
            } else {
                quote(out, value.text);
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace store::regedit4
