// Feeds arbitrary command lines to qx530ctl's argument parser: the input is
// cut into words at NUL bytes, as the words of argv can hold anything else.
// A command line taken must hold only what the options promise, and written
// back as a canonical command line it must be read as the same options; one
// refused must say what was wrong and name the argument at fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "ctl/arguments.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int MaxCardIdLength = 8;
constexpr int MaxCommandLength = 253;
constexpr int MaxSeconds = 604800;

std::vector<std::string> wordsOf(std::string_view input) {
    std::vector<std::string> words;
    for (;;) {
        const std::size_t end = input.find('\0');
        words.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) return words;
        input.remove_prefix(end + 1);
    }
}

bool printable(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

bool lineIndexInRange(const std::optional<int>& index) { return !index || (*index >= 0 && *index < LineSettingsCount); }

// Whether a usage error begins with the argument at fault, as given: a word,
// part of one (an option before its "=", a device before its "@LINE") or the
// COM number a --port item names. Most texts are "NAME: ...", a few
// "NAME and NAME: ...".
bool namesAnArgument(const std::string& text, const std::vector<std::string>& words) {
    const auto given = [&](const std::string& named) {
        if (named.empty()) return false;
        const std::string place = named.rfind("COM", 0) == 0 ? named.substr(3) : named;
        for (const std::string& word : words)
            if (word.find(named) != std::string::npos || (!place.empty() && word.find(place) != std::string::npos))
                return true;
        return false;
    };
    return given(text.substr(0, text.find(": "))) || given(text.substr(0, text.find_first_of(": ")));
}

// Whether the text quotes one of the words whole, as an unknown command or
// option is named.
bool quotesAWord(const std::string& text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (text.find("\"" + word + "\"") != std::string::npos) return true;
    return false;
}

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The options as the shortest command line that asks for them, every
// command argument behind "--" so that none is taken for an option.
std::vector<std::string> canonicalWords(const CtlOptions& o) {
    static const char* const Languages[] = {"en", "gb", "big5"};
    std::vector<std::string> words;
    for (const CtlPlace& place : o.places) {
        const std::string line = place.lineIndex ? "@" + std::to_string(*place.lineIndex) : "";
        words.insert(words.end(), {place.comNo > 0 ? "--port" : "--device",
                                   (place.comNo > 0 ? std::to_string(place.comNo) : place.device) + line});
    }
    if (o.lineIndex) words.insert(words.end(), {"--line", std::to_string(*o.lineIndex)});
    if (o.allSettings) words.emplace_back("--all-settings");
    if (o.id) words.insert(words.end(), {"--id", *o.id});
    if (o.json) words.emplace_back("--json");
    if (o.trace) words.push_back(o.traceFile.empty() ? "--trace" : "--trace=" + o.traceFile);
    if (o.language) words.insert(words.end(), {"--language", Languages[*o.language]});
    if (o.outputs != "0000") words.insert(words.end(), {"--outputs", o.outputs});
    if (o.seconds > 0) words.insert(words.end(), {"--seconds", std::to_string(o.seconds)});
    words.insert(words.end(), {"--", o.command->name});
    const std::string name = o.command->name;
    if (name == "set-clock" && o.clock) {
        const std::tm& t = *o.clock;
        words.push_back(std::to_string(t.tm_year + 1900) + "-" + twoDigits(t.tm_mon + 1) + "-" + twoDigits(t.tm_mday) +
                        " " + twoDigits(t.tm_hour) + ":" + twoDigits(t.tm_min) + ":" + twoDigits(t.tm_sec));
    } else if (name == "alarm") {
        words.push_back(std::to_string(o.alarmKind));
    } else if (name == "card") {
        words.push_back(o.cardId);
    } else if (name == "line-setting") {
        words.push_back(std::to_string(o.lineSetting));
    } else if (name == "send") {
        words.push_back(o.text);
    } else if (name == "ports" && o.portsEdit != CtlOptions::PortsEdit::List) {
        const bool adding = o.portsEdit == CtlOptions::PortsEdit::Add;
        words.insert(words.end(), {adding ? "add" : "remove", "COM" + std::to_string(o.networkComNo)});
        if (adding && o.networkUrl) words.push_back(o.networkUrl->text());
    }
    return words;
}

bool sameClock(const std::optional<std::tm>& a, const std::optional<std::tm>& b) {
    if (!a || !b) return a.has_value() == b.has_value();
    return a->tm_year == b->tm_year && a->tm_mon == b->tm_mon && a->tm_mday == b->tm_mday &&
           a->tm_hour == b->tm_hour && a->tm_min == b->tm_min && a->tm_sec == b->tm_sec;
}

bool samePlaces(const std::vector<CtlPlace>& a, const std::vector<CtlPlace>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].comNo != b[i].comNo || a[i].device != b[i].device || a[i].lineIndex != b[i].lineIndex) return false;
    return true;
}

bool sameOptions(const CtlOptions& a, const CtlOptions& b) {
    return a.action == b.action && a.command == b.command && samePlaces(a.places, b.places) &&
           a.lineIndex == b.lineIndex && a.allSettings == b.allSettings && a.id == b.id && a.json == b.json &&
           a.trace == b.trace && a.traceFile == b.traceFile && a.language == b.language && sameClock(a.clock, b.clock) &&
           a.alarmKind == b.alarmKind && a.cardId == b.cardId && a.lineSetting == b.lineSetting && a.text == b.text &&
           a.outputs == b.outputs && a.seconds == b.seconds && a.portsEdit == b.portsEdit &&
           a.networkComNo == b.networkComNo && a.networkUrl == b.networkUrl;
}

void checkTaken(const CtlOptions& o, std::string_view input) {
    using fuzz::check;
    if (o.action != CtlOptions::Action::Run) return;
    check(o.command != nullptr, "a command line taken without a command", input);
    const CtlCommandSpec& command = *o.command;
    for (const CtlPlace& place : o.places) {
        check(place.comNo == 0 ? !place.device.empty() : place.comNo >= 1 && place.comNo <= 16,
              "a place that is neither COM1..COM16 nor a device", input);
        check(lineIndexInRange(place.lineIndex), "a place's line setting out of range", input);
    }
    for (std::size_t i = 0; i < o.places.size(); ++i)
        for (std::size_t j = i + 1; j < o.places.size(); ++j)
            check(o.places[i].comNo != o.places[j].comNo || o.places[i].device != o.places[j].device,
                  "a place taken twice", input);
    check(lineIndexInRange(o.lineIndex), "--line out of range", input);
    check(!o.id || (o.id->size() == 2 && printable(*o.id)), "an ID that is not two printable characters", input);
    check(!o.language || (*o.language >= 0 && *o.language <= 2), "a language out of range", input);
    check(!o.trace || o.traceFile.empty() || o.traceFile.find('\0') == std::string::npos, "a trace file with a NUL",
          input);
    check(o.alarmKind >= 0 && o.alarmKind <= 6, "an alarm kind out of range", input);
    check(o.cardId.size() <= MaxCardIdLength && printable(o.cardId), "a card ID too long or unprintable", input);
    check(o.lineSetting >= 0 && o.lineSetting < LineSettingsCount, "a new line setting out of range", input);
    check(o.text.size() <= MaxCommandLength, "a console text too long", input);
    check(o.outputs.size() == 4 && o.outputs.find_first_not_of("01") == std::string::npos, "outputs not four bits",
          input);
    check(o.seconds >= 0 && o.seconds <= MaxSeconds, "--seconds out of range", input);
    check(o.portsEdit == CtlOptions::PortsEdit::List ||
              (std::string(command.name) == "ports" && o.networkComNo >= 1 && o.networkComNo <= 16),
          "a network-ports edit without its COM number, or on another command", input);
    check((o.portsEdit == CtlOptions::PortsEdit::Add) == o.networkUrl.has_value(),
          "a URL without ports add, or ports add without one", input);
    check(command.timed || (o.seconds == 0 && o.outputs == "0000"), "--seconds or --outputs on an untimed command",
          input);
    switch (command.reach) {
    case CtlReach::NoPort:
        check(o.places.empty() && !o.lineIndex && !o.id && !o.allSettings, "a place for a command that opens none",
              input);
        break;
    case CtlReach::EveryPort:
        check(o.places.empty() && !o.id, "a place or an ID for a command that tries every port", input);
        check(!(o.allSettings && o.lineIndex), "--all-settings with --line", input);
        break;
    case CtlReach::OnePlace:
        check(o.places.size() <= 1 && !o.allSettings, "several places for a command that holds one", input);
        break;
    case CtlReach::Places:
        check(!o.allSettings, "--all-settings for a command that does not search", input);
        break;
    }

    const ParsedCommandLine again = parseCtlArguments(canonicalWords(o));
    check(again.ok(), "the canonical command line of what was taken is refused", input);
    check(sameOptions(o, again.options), "the canonical command line is read as other options", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = wordsOf(input);
    const ParsedCommandLine parsed = parseCtlArguments(words);
    if (parsed.ok()) {
        checkTaken(parsed.options, input);
        return 0;
    }
    const std::string& text = parsed.error.text;
    switch (parsed.error.problem) {
    case UsageProblem::NoCommand: fuzz::check(text.rfind("no command", 0) == 0, "no command, not said so", input); break;
    case UsageProblem::UnknownCommand:
    case UsageProblem::UnknownOption:
        fuzz::check(quotesAWord(text, words), "an unknown word not quoted as given", input);
        break;
    default: fuzz::check(namesAnArgument(text, words), "a usage error that names no argument given", input);
    }
    return 0;
}
