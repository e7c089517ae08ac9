#pragma once
// What can be a controller's ID: two characters that every request payload
// begins with. Any printable ASCII character can be sent there; the frame's
// control bytes (SOH, STX, ETX, EOT, CR) are all below the printable range,
// so a printable ID never cuts a frame short.
#include <string>

#include "link/frame.h"

inline bool isControllerIdChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F && byte != SOH && byte != STX && byte != ETX && byte != EOT && byte != CR;
}

inline bool isControllerId(const std::string& text) {
    return text.size() == 2 && isControllerIdChar(text[0]) && isControllerIdChar(text[1]);
}
