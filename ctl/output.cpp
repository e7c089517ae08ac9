/*
 * Makes text harmless for a terminal and writes a run's events, problems and an in-place progress
 * line. Events and problems first erase any progress line shown, then write one whole flushed
 * line. progressWidth_ is the state progress and clearProgress share: progress sets it, and
 * clearProgress blanks that many bytes and resets it to zero.
 */
#include "ctl/output.h"

#include "ctl/utf8_reader.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>

namespace {

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(::fileno(stream)) != 0;
#endif
}

// Encodes up to three bytes, which covers the codes this file passes (U+FFFD and the control
// pictures near U+2400) but no code point above U+FFFF.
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
        // C1 controls 0x80..0x9F are replaced as well as invalid bytes, since some terminals act
        // on them like escape sequences.
        if (!c.valid || (c.code >= 0x80 && c.code < 0xA0)) appendUtf8(shown, Replacement);
        else if (c.code == '\n') shown += '\n';
        else if (c.code < 0x20) appendUtf8(shown, 0x2400 + c.code);   // control pictures: ␛ ␍ ␀
        else if (c.code == 0x7F) appendUtf8(shown, 0x2421);           // ␡
        else shown.append(text, at, c.length);
        at += c.length;
    }
    return shown;
}

CtlOutput::CtlOutput(std::FILE* out, std::FILE* err, bool json)
    : out_(out), err_(err), json_(json), showProgress_(!json && isTerminal(out) && isTerminal(err)) {}

void CtlOutput::print(const CtlEvent& event) {
    clearProgress();
    writeLine(out_, json_ ? event.json.text() : event.text);
}

void CtlOutput::problem(const std::string& text) {
    clearProgress();
    writeLine(err_, "qx530ctl: " + text);
}

void CtlOutput::progress(const std::string& text) {
    if (!showProgress_) return;
#ifdef _WIN32
    // A console that may not know the erase sequence: blanks over what was there.
    std::string line = "\r" + text;
    // Pads with spaces to the width shown before, so a shorter text covers a longer one: a 12-byte
    // text after a 20-byte one gets 8 spaces.
    if (text.size() < progressWidth_) line.append(progressWidth_ - text.size(), ' ');
#else
    const std::string line = "\r" + text + "\033[K";
#endif
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
    // At least 1 even for an empty text, so clearProgress still knows that a line is on screen.
    progressWidth_ = std::max<std::size_t>(text.size(), 1);
}

void CtlOutput::clearProgress() {
    if (progressWidth_ == 0) return;
#ifdef _WIN32
    const std::string blank = "\r" + std::string(progressWidth_, ' ') + "\r";
#else
    const std::string blank = "\r\033[K";
#endif
    std::fwrite(blank.data(), 1, blank.size(), err_);
    std::fflush(err_);
    progressWidth_ = 0;
}
