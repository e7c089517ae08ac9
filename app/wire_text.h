#pragma once
// Text conversions between the window and the wire.
#include <QString>
#include <string>

// Reply bytes shown as they stand (one character per byte).
QString fromWire(const std::string& bytes);
// Typed text as bytes on the wire (UTF-8; plain ASCII stays as typed).
std::string toWire(const QString& text);
// A reply frame with its control characters shown as visible symbols.
QString visibleFrame(const std::string& frame);
