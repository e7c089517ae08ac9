#include "ctl/output.h"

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

void writeLine(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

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
    if (text.size() < progressWidth_) line.append(progressWidth_ - text.size(), ' ');
#else
    const std::string line = "\r" + text + "\033[K";
#endif
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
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
