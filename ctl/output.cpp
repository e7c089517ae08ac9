#include "ctl/output.h"

#include "ctl/utf8_reader.h"

namespace {

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void writeLine(std::FILE* stream, const std::string& line) {
    const std::string shown = terminalText(line);
    std::fwrite(shown.data(), 1, shown.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

std::string terminalText(const std::string& text) {
    constexpr char32_t Replacement = 0xFFFD;
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char c = utf8CharAt(text, at);
        if (!c.valid || (c.code >= 0x80 && c.code < 0xA0)) appendUtf8(shown, Replacement);
        else if (c.code == '\n') shown += '\n';
        else if (c.code < 0x20) appendUtf8(shown, 0x2400 + c.code);   // control pictures: ␛ ␍ ␀
        else if (c.code == 0x7F) appendUtf8(shown, 0x2421);           // ␡
        else shown.append(text, at, c.length);
        at += c.length;
    }
    return shown;
}

void CtlOutput::print(const CtlEvent& event) { writeLine(out_, json_ ? event.json.text() : event.text); }

void CtlOutput::problem(const std::string& text) { writeLine(err_, "qx530ctl: " + text); }
