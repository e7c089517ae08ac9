#include "ctl/output.h"

namespace {

void writeLine(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

}  // namespace

void CtlOutput::print(const CtlEvent& event) { writeLine(out_, json_ ? event.json.text() : event.text); }

void CtlOutput::problem(const std::string& text) { writeLine(err_, "qx530ctl: " + text); }
