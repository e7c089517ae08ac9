#include "ctl/json_line.h"

#include <cstdio>

#include "ctl/utf8_reader.h"

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char read = utf8CharAt(text, at);
        const std::size_t from = at;
        at += read.length;
        // A byte that is not UTF-8 would make the whole line invalid JSON.
        if (!read.valid) {
            out += "\\ufffd";
            continue;
        }
        const char32_t c = read.code;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                out += escaped;
            } else {
                out.append(text, from, read.length);
            }
        }
    }
    return out + "\"";
}

void JsonLine::member(const std::string& key, const std::string& encodedValue) {
    if (!members_.empty()) members_ += ',';
    members_ += jsonString(key) + ":" + encodedValue;
}

JsonLine& JsonLine::add(const std::string& key, const std::string& text) {
    member(key, jsonString(text));
    return *this;
}

JsonLine& JsonLine::add(const std::string& key, int number) {
    member(key, std::to_string(number));
    return *this;
}

JsonLine& JsonLine::add(const std::string& key, bool flag) {
    member(key, flag ? "true" : "false");
    return *this;
}
