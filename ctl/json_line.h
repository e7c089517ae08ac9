#pragma once
// One JSON object on one line, its members in the order they were added.
// Texts are UTF-8; quotes, backslashes and control characters are escaped,
// so that whatever a controller sends keeps the line valid JSON.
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
