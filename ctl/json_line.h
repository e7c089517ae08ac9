#pragma once
// One JSON object on one line, its members in the order they were added.
// Quotes, backslashes and control characters (C1 as well) are escaped and a
// byte that is not UTF-8 becomes U+FFFD, so that whatever a controller, a
// file or a server sends keeps the line valid JSON in valid UTF-8.
#include <string>

class JsonLine {
public:
    JsonLine& add(const std::string& key, const std::string& text);
    JsonLine& add(const std::string& key, const char* text) { return add(key, std::string(text)); }
    JsonLine& add(const std::string& key, int number);
    JsonLine& add(const std::string& key, bool flag);
    // "{...}" without a line break.
    std::string text() const { return "{" + members_ + "}"; }

private:
    void member(const std::string& key, const std::string& encodedValue);
    std::string members_;
};

// The text as a JSON string literal, quotes included.
std::string jsonString(const std::string& text);
