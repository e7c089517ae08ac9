/*
 * Converts between wire bytes and window text: one character per byte coming in, UTF-8 going out,
 * and frames with their control bytes shown as visible symbols.
 */
#include "app/wire_text.h"

QString fromWire(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toWire(const QString& text) { return text.toUtf8().toStdString(); }

QString visibleFrame(const std::string& frame) {
    QString shown;
    shown.reserve(static_cast<qsizetype>(frame.size()));
    for (unsigned char byte : frame) {
        // For example, carriage return 0x0D becomes U+240D.
        if (byte < 0x20) shown.append(QChar(0x2400 + byte));   // control pictures: ␃ ␄ ␍
        else if (byte == 0x7F) shown.append(QChar(0x2421));
        else shown.append(QChar(byte));
    }
    return shown;
}
