#pragma once
// What qx530ctl prints. Each result or event exists in two forms, lines for
// people and one JSON object for scripts; a run prints one form or the other
// on standard output. Problems go to standard error in both.
#include <cstdio>
#include <string>

#include "ctl/json_line.h"

// Text as it goes to a terminal: whatever a file, a device or the network put
// in it cannot move the cursor, clear the screen or retitle the window. Each
// control character but the line break is shown by its picture (ESC as ␛, as
// the window's console shows it), C1 controls and bytes that are not UTF-8 as
// U+FFFD; everything else stays as it is.
std::string terminalText(const std::string& text);

struct CtlEvent {
    std::string text;   // for people: one line or more, no final line break
    JsonLine json;      // for scripts: starts with "event"
};

class CtlOutput {
public:
    // Progress is shown only for people at a terminal: both streams are one,
    // and the form is not JSON.
    CtlOutput(std::FILE* out, std::FILE* err, bool json);
    ~CtlOutput() { clearProgress(); }
    CtlOutput(const CtlOutput&) = delete;
    CtlOutput& operator=(const CtlOutput&) = delete;

    bool json() const { return json_; }
    // The event in this run's form, flushed at once so that a watch is seen live.
    void print(const CtlEvent& event);
    // "qx530ctl: TEXT" on standard error.
    void problem(const std::string& text);
    // One line on standard error that the next progress replaces in place;
    // anything printed afterwards takes its place. Nothing unless at a terminal.
    void progress(const std::string& text);

private:
    void clearProgress();

    std::FILE* out_;
    std::FILE* err_;
    bool json_;
    bool showProgress_;
    std::size_t progressWidth_ = 0;   // bytes of the progress line now shown; 0: none
};
