// Feeds arbitrary command lines to qx530ctl's argument parser: the input is
// cut into words at NUL bytes, as the words of argv can hold anything else.
// A command line taken must hold only what the options promise, and written
// back as a canonical command line it must be read as the same options; one
// refused must say what was wrong and name the argument at fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/line_settings.h"
#include "ctl/arguments.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Upper bounds the checks below hold taken values to: a card ID's length, a send text's length and
// the value of --seconds.
constexpr int MaxCardIdLength = 8;
constexpr int MaxCommandLength = 253;
constexpr int MaxSeconds = 604800;

// Splits at every NUL and keeps empty words, so n NULs give n + 1 words: "a\0\0b" gives "a", ""
// and "b", and empty input gives one empty word. The loop ends only when no NUL is left, after
// that last piece is pushed.
std::vector<std::string> wordsOf(std::string_view input) {
    std::vector<std::string> words;
    for (;;) {
        const std::size_t end = input.find('\0');
        words.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) return words;
        input.remove_prefix(end + 1);
    }
}

// True only when every byte lies in 0x20..0x7E; empty text counts as printable. Reading bytes as
// unsigned char keeps bytes of 0x80 and above from passing as negative values.
bool printable(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c >= 0x7F) return false;
    return true;
}

// An absent index passes; a present one must lie in 0..LineSettingsCount-1.
bool lineIndexInRange(const std::optional<int>& index) { return !index || (*index >= 0 && *index < LineSettingsCount); }

// Whether a usage error begins with the argument at fault, as given: a word,
// part of one (an option before its "=", a device before its "@LINE") or the
// COM number a --port item names. Most texts are "NAME: ...", a few
// "NAME and NAME: ...".
bool namesAnArgument(const std::string& text, const std::vector<std::string>& words) {
    // An empty prefix names nothing, so a text that begins with ": " never passes.
    const auto given = [&](const std::string& named) {
        if (named.empty()) return false;
        // A name such as "COM3" also matches a word holding just "3", as a --port item writes the
        // number without "COM".
        const std::string place = named.rfind("COM", 0) == 0 ? named.substr(3) : named;
        for (const std::string& word : words)
            if (word.find(named) != std::string::npos || (!place.empty() && word.find(place) != std::string::npos))
                return true;
        return false;
    };
    // Tries two prefixes: up to ": ", and up to the first ':' or space. For "--id and --ids: ..."
    // the first is "--id and --ids" and the second is "--id". When neither is found, substr takes
    // the whole text.
    return given(text.substr(0, text.find(": "))) || given(text.substr(0, text.find_first_of(": ")));
}

// Whether the text quotes one of the words whole, as an unknown command or
// option is named.
bool quotesAWord(const std::string& text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (text.find("\"" + word + "\"") != std::string::npos) return true;
    return false;
}

// What a verb took of its own words, in their canonical form.
std::vector<std::string> argumentWords(const CtlOptions& o) {
    // With no arguments object the result is empty. sameOptions compares null-ness separately, so
    // a null object and an empty word list still differ there.
    return o.arguments ? o.arguments->words() : std::vector<std::string>{};
}

// The options as the shortest command line that asks for them, every
// command argument behind "--" so that none is taken for an option.
std::vector<std::string> canonicalWords(const CtlOptions& o) {
    // Indexed by *o.language. checkTaken checks that it lies in 0..2 before it calls this
    // function.
    static const char* const Languages[] = {"en", "gb", "big5"};
    std::vector<std::string> words;
    for (const CtlPlace& place : o.places) {
        // A place with comNo > 0 is written as its number behind --port, otherwise as its device
        // behind --device. The line index and ID are appended, so COM3 at setting 2 with ID 07
        // becomes "--port" "3@2@id=07".
        std::string text = place.comNo > 0 ? std::to_string(place.comNo) : place.device;
        if (place.lineIndex) text += "@" + std::to_string(*place.lineIndex);
        if (!place.id.empty()) text += "@id=" + place.id;
        words.insert(words.end(), {place.comNo > 0 ? "--port" : "--device", text});
    }
    // Place names are written only beside a site file, and sameOptions compares them only then.
    if (!o.siteFile.empty()) {
        words.push_back("--site=" + o.siteFile);
        for (const std::string& names : o.placeNames) words.push_back("--place=" + names);
    }
    if (o.lineIndex) words.insert(words.end(), {"--line", std::to_string(*o.lineIndex)});
    if (o.allSettings) words.emplace_back("--all-settings");
    if (o.id) words.insert(words.end(), {"--id", *o.id});
    if (o.idRange) words.insert(words.end(), {"--ids", *o.idRange});
    if (!o.writeSite.empty()) words.push_back("--write-site=" + o.writeSite);
    if (o.force) words.emplace_back("--force");
    if (o.json) words.emplace_back("--json");
    // Tracing with no file is written as a bare --trace.
    if (o.trace) words.push_back(o.traceFile.empty() ? "--trace" : "--trace=" + o.traceFile);
    if (o.language) words.insert(words.end(), {"--language", Languages[*o.language]});
    // Outputs "0000" and zero seconds are the values checkTaken requires of commands that do not
    // take these options, so only other values are written.
    if (o.outputs != "0000") words.insert(words.end(), {"--outputs", o.outputs});
    if (o.seconds > 0) words.insert(words.end(), {"--seconds", std::to_string(o.seconds)});
    // "--" ends the options, so the verb name and its own words are read as words even when they
    // begin with "-".
    words.insert(words.end(), {"--", o.verb->name()});
    const std::vector<std::string> own = argumentWords(o);
    words.insert(words.end(), own.begin(), own.end());
    return words;
}

// Compares in order, field by field, so the same places given in another order count as different.
bool samePlaces(const std::vector<CtlPlace>& a, const std::vector<CtlPlace>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].comNo != b[i].comNo || a[i].device != b[i].device || a[i].lineIndex != b[i].lineIndex ||
            a[i].id != b[i].id)
            return false;
    return true;
}

// A whole decimal number within [low, high] with nothing else, as written
// back; none otherwise.
std::optional<int> numberIn(const std::string& text, int low, int high) {
    // Refuses leading zeros, so "07" fails but "0" passes, and refuses more than nine digits, so
    // stoi cannot overflow an int. What passes is exactly how the number is written back.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
        (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Each verb's own arguments within what it promises; a verb whose usage
// shows no words of its own keeps none.
void checkVerbArguments(const std::string& name, const std::string& usage, const std::vector<std::string>& own,
                        std::string_view input) {
    using fuzz::check;
    // Most verbs checked here must keep exactly one word.
    const bool one = own.size() == 1;
    if (name == "alarm") {
        check(one && numberIn(own[0], 0, 6), "an alarm kind out of range", input);
    } else if (name == "card") {
        check(one && own[0].size() <= MaxCardIdLength && printable(own[0]), "a card ID too long or unprintable",
              input);
    } else if (name == "line-setting") {
        check(one && numberIn(own[0], 0, LineSettingsCount - 1), "a new line setting out of range", input);
    } else if (name == "send") {
        check(one && own[0].size() <= MaxCommandLength, "a console text too long", input);
    } else if (name == "set-clock") {
        // set-clock keeps either nothing or one 19-character text.
        check(own.empty() || (one && own[0].size() == 19), "a clock that is not one date and time", input);
    } else if (name == "ports") {
        // An edit's second word must be "COM" followed by 1..16 without a leading zero, and "add"
        // must come with exactly three words. So "add COM3 x" and "remove COM3" pass, while "add
        // COM03" fails.
        const bool edit = own.size() >= 2 && own[1].rfind("COM", 0) == 0 && numberIn(own[1].substr(3), 1, 16);
        check(own.empty() || edit, "a network-ports edit without its COM number", input);
        check(own.empty() || (own[0] == "add") == (own.size() == 3), "a URL without ports add, or ports add without one",
              input);
        check(own.empty() || own[0] == "add" || own[0] == "remove", "a network-ports edit neither add nor remove",
              input);
    } else if (usage.empty()) {
        check(own.empty(), "arguments kept for a command that takes none", input);
    }
}

// surveyIds is compared even though canonicalWords never writes it, so the reparse must rebuild it
// from --ids. The verb is compared by pointer, so both sides must name the same Verb object.
bool sameOptions(const CtlOptions& a, const CtlOptions& b) {
    return a.action == b.action && a.verb == b.verb && samePlaces(a.places, b.places) &&
           a.lineIndex == b.lineIndex && a.allSettings == b.allSettings && a.id == b.id && a.json == b.json &&
           a.trace == b.trace && a.traceFile == b.traceFile && a.language == b.language &&
           (a.arguments != nullptr) == (b.arguments != nullptr) && argumentWords(a) == argumentWords(b) &&
           a.outputs == b.outputs && a.seconds == b.seconds && a.idRange == b.idRange &&
           a.surveyIds == b.surveyIds && a.writeSite == b.writeSite && a.force == b.force &&
           a.siteFile == b.siteFile && (a.siteFile.empty() || a.placeNames == b.placeNames);
}

void checkTaken(const CtlOptions& o, std::string_view input) {
    using fuzz::check;
    // Only the Run action is checked; every other action returns here.
    if (o.action != CtlOptions::Action::Run) return;
    check(o.verb != nullptr, "a command line taken without a command", input);
    const Verb& verb = *o.verb;
    // comNo 0 marks a device place, which then needs a device name.
    for (const CtlPlace& place : o.places) {
        check(place.comNo == 0 ? !place.device.empty() : place.comNo >= 1 && place.comNo <= 16,
              "a place that is neither COM1..COM16 nor a device", input);
        check(lineIndexInRange(place.lineIndex), "a place's line setting out of range", input);
        check(place.id.empty() || (place.id.size() == 2 && printable(place.id)),
              "a place's ID that is not two printable characters", input);
    }
    // Two places count as the same only when both their COM number and their device match.
    for (std::size_t i = 0; i < o.places.size(); ++i)
        for (std::size_t j = i + 1; j < o.places.size(); ++j)
            check(o.places[i].comNo != o.places[j].comNo || o.places[i].device != o.places[j].device,
                  "a place taken twice", input);
    check(o.siteFile.empty() || o.places.empty(), "a site beside --port or --device", input);
    // A site is allowed only for verbs that reach Places or OnePlace, or that take --site
    // themselves.
    check(o.siteFile.empty() || verb.reach() == CtlReach::Places || verb.reach() == CtlReach::OnePlace ||
              verb.takes("--site"),
          "a site for a command that takes none", input);
    check(lineIndexInRange(o.lineIndex), "--line out of range", input);
    check(!o.id || (o.id->size() == 2 && printable(*o.id)), "an ID that is not two printable characters", input);
    check(!o.language || (*o.language >= 0 && *o.language <= 2), "a language out of range", input);
    check(!o.trace || o.traceFile.empty() || o.traceFile.find('\0') == std::string::npos, "a trace file with a NUL",
          input);
    checkVerbArguments(verb.name(), verb.usage(), argumentWords(o), input);
    check(o.outputs.size() == 4 && o.outputs.find_first_not_of("01") == std::string::npos, "outputs not four bits",
          input);
    check(o.seconds >= 0 && o.seconds <= MaxSeconds, "--seconds out of range", input);
    check(verb.takes("--seconds") || o.seconds == 0, "--seconds on an untimed command", input);
    check(verb.takes("--outputs") || o.outputs == "0000", "--outputs on an untimed command", input);
    // --ids must have produced survey IDs, and only a verb that takes --ids may carry it.
    check(!o.idRange || (verb.takes("--ids") && !o.surveyIds.empty()), "--ids without IDs or on a command without it",
          input);
    for (const std::string& id : o.surveyIds)
        check(id.size() == 2 && printable(id) && id != "00", "an ID to survey that is no ID, or 00", input);
    check(o.writeSite.empty() || o.idRange, "--write-site without --ids", input);
    check(!o.force || !o.writeSite.empty(), "--force without --write-site", input);
    // What a verb reaches limits which place options it may keep.
    switch (verb.reach()) {
    case CtlReach::NoPort:
        check(o.places.empty() && !o.lineIndex && !o.id && !o.allSettings, "a place for a command that opens none",
              input);
        break;
    case CtlReach::EveryPort:
        // With --ids the places given are surveyed, each for every ID of the range.
        check((o.places.empty() || o.idRange) && !o.id, "a place or an ID for a command that tries every port", input);
        for (const CtlPlace& place : o.places)
            check(place.id.empty(), "a place's own ID for a command that asks every ID", input);
        check(!(o.allSettings && o.lineIndex), "--all-settings with --line", input);
        break;
    case CtlReach::OnePlace:
        check(o.places.size() <= 1 && !o.allSettings, "several places for a command that holds one", input);
        break;
    case CtlReach::Places:
        check(!o.allSettings, "--all-settings for a command that does not search", input);
        break;
    }

    // Round trip: the taken options, written as the canonical command line, must be accepted and
    // read as the same options.
    const ParsedCommandLine again = parseCtlArguments(canonicalWords(o));
    check(again.ok(), "the canonical command line of what was taken is refused", input);
    check(sameOptions(o, again.options), "the canonical command line is read as other options", input);
}

}  // namespace

// Accepted command lines go to checkTaken; refused ones are checked by their kind of problem.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> words = wordsOf(input);
    const ParsedCommandLine parsed = parseCtlArguments(words);
    if (parsed.ok()) {
        checkTaken(parsed.options, input);
        return 0;
    }
    const std::string text = parsed.error.text();
    switch (parsed.error.problem) {
    // Must begin with "no command".
    case UsageProblem::NoCommand: fuzz::check(text.rfind("no command", 0) == 0, "no command, not said so", input); break;
    case UsageProblem::UnknownCommand:
    case UsageProblem::UnknownOption:
        fuzz::check(quotesAWord(text, words), "an unknown word not quoted as given", input);
        break;
    // Every other refusal must begin with the argument at fault, as namesAnArgument judges it.
    default: fuzz::check(namesAnArgument(text, words), "a usage error that names no argument given", input);
    }
    return 0;
}
