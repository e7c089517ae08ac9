/*
 * Encodes JSON string literals and builds a JsonLine by appending comma-separated key:value
 * members to one string; each add encodes its value before member joins it.
 */
#include "ctl/json_line.h"

#include <cstdio>

#include "store/json_text.h"

std::string jsonString(const std::string& text) {
    // What a controller sent that is no UTF-8 stays valid JSON, byte for byte.
    if (!store::isUtf8(text)) return store::jsonQuoted(text);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                // Bytes from 0x80 up are copied unchanged, the text having passed store::isUtf8
                // above.
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void JsonLine::member(const std::string& key, const std::string& encodedValue) {
    // A comma goes before every member but the first, so the members stay in the order they were
    // added.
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
