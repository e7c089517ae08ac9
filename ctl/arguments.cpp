#include "ctl/arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "link/line_settings.h"

const char* const AlarmKindNames[7] = {"off", "steal", "help", "fire", "gas", "forced", "duress"};

namespace {

struct CommandEntry {
    const char* name;
    CtlCommand command;
};

constexpr std::array<CommandEntry, 11> Commands = {{
    {"scan", CtlCommand::Scan},
    {"info", CtlCommand::Info},
    {"set-clock", CtlCommand::SetClock},
    {"alarm", CtlCommand::Alarm},
    {"card", CtlCommand::Card},
    {"factory-default", CtlCommand::FactoryDefault},
    {"line-setting", CtlCommand::LineSetting},
    {"watch", CtlCommand::Watch},
    {"send", CtlCommand::Send},
    {"auto-test", CtlCommand::AutoTest},
    {"ports", CtlCommand::Ports},
}};

constexpr int MaxCardIdLength = 8;     // the window's card box holds eight characters
constexpr int MaxCommandLength = 253;  // a request carries 255 payload bytes, two of them the ID

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A whole decimal number within [low, high].
std::optional<int> number(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [used, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || used != end || value < low || value > high) return std::nullopt;
    return value;
}

bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

std::string settingsList() {
    std::string list;
    for (int i = 0; i < LineSettingsCount; ++i) list += (i ? ", " : "") + std::string(LineSettings[i]);
    return list;
}

// An index 0..11, or one of the twelve texts (any case).
std::optional<int> lineSettingOf(const std::string& text) {
    if (auto index = number(text, 0, LineSettingsCount - 1)) return index;
    const int index = lineSettingIndex(lower(text));
    if (index >= 0) return index;
    return std::nullopt;
}

std::optional<int> alarmKindOf(const std::string& text) {
    if (auto kind = number(text, 0, 6)) return kind;
    const std::string name = lower(text);
    for (int kind = 0; kind < 7; ++kind)
        if (name == AlarmKindNames[kind]) return kind;
    return std::nullopt;
}

std::optional<int> languageOf(const std::string& text) {
    const std::string name = lower(text);
    if (name == "en") return 0;
    if (name == "gb") return 1;
    if (name == "big5") return 2;
    return std::nullopt;
}

bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "YYYY-MM-DD HH:MM:SS" (or with a T between date and time), a real date of
// the calendar with four-digit year.
std::optional<std::tm> clockOf(const std::string& text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto part = [&](std::size_t at, std::size_t length, int low, int high) {
        const std::string digits = text.substr(at, length);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::optional<int>();
        return number(digits, low, high);
    };
    const auto year = part(0, 4, 1900, 9999);
    const auto month = part(5, 2, 1, 12);
    const auto day = part(8, 2, 1, 31);
    const auto hour = part(11, 2, 0, 23);
    const auto minute = part(14, 2, 0, 59);
    const auto second = part(17, 2, 0, 59);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    static constexpr int DaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int lastDay = DaysIn[*month - 1] + (*month == 2 && leapYear(*year) ? 1 : 0);
    if (*day > lastDay) return std::nullopt;
    std::tm when{};
    when.tm_year = *year - 1900;
    when.tm_mon = *month - 1;
    when.tm_mday = *day;
    when.tm_hour = *hour;
    when.tm_min = *minute;
    when.tm_sec = *second;
    when.tm_isdst = -1;
    return when;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& words) : words_(words) {}

    ParsedCommandLine run() {
        std::optional<std::string> commandWord;
        std::vector<std::string> arguments;
        bool optionsEnded = false;
        for (next_ = 0; next_ < words_.size() && ok();) {
            const std::string word = words_[next_++];
            if (!optionsEnded && word == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
                option(word);
            } else if (!commandWord) {
                commandWord = word;
            } else {
                arguments.push_back(word);
            }
        }
        if (!ok()) return result_;

        CtlOptions& o = result_.options;
        if (o.action != CtlOptions::Action::Run) return result_;
        if (!commandWord)
            return fail(UsageProblem::NoCommand, "no command given; expected one of " + commandList());
        const auto entry = std::find_if(Commands.begin(), Commands.end(),
                                        [&](const CommandEntry& e) { return *commandWord == e.name; });
        if (entry == Commands.end())
            return fail(UsageProblem::UnknownCommand,
                        "unknown command " + quoted(*commandWord) + "; expected one of " + commandList());
        o.command = entry->command;
        commandArguments(arguments);
        if (ok()) checkCombinations();
        return result_;
    }

private:
    bool ok() const { return result_.ok(); }

    ParsedCommandLine fail(UsageProblem problem, std::string text) {
        if (ok()) result_.error = {problem, std::move(text)};
        return result_;
    }

    // The value of an option: after "=" in the same word, or the next word.
    std::optional<std::string> value(const std::string& name, const std::optional<std::string>& inline_,
                                     const std::string& expected) {
        if (inline_) return inline_;
        if (next_ < words_.size()) return words_[next_++];
        fail(UsageProblem::MissingValue, name + ": missing its value; expected " + expected);
        return std::nullopt;
    }

    void option(const std::string& word) {
        CtlOptions& o = result_.options;
        std::string name = word;
        std::optional<std::string> given;
        if (const auto equals = word.find('='); equals != std::string::npos && word.rfind("--", 0) == 0) {
            name = word.substr(0, equals);
            given = word.substr(equals + 1);
        }
        const auto flagOnly = [&] {
            if (given) fail(UsageProblem::BadValue, name + ": takes no value, got " + quoted(*given));
        };
        const auto bad = [&](const std::string& got, const std::string& expected) {
            fail(UsageProblem::BadValue, name + ": expected " + expected + ", got " + quoted(got));
        };

        if (name == "--help" || name == "-h") {
            flagOnly();
            if (o.action == CtlOptions::Action::Run) o.action = CtlOptions::Action::Help;
        } else if (name == "--version") {
            flagOnly();
            if (o.action == CtlOptions::Action::Run) o.action = CtlOptions::Action::Version;
        } else if (name == "--json") {
            flagOnly();
            o.json = true;
        } else if (name == "--all-settings") {
            flagOnly();
            o.allSettings = true;
        } else if (name == "--trace") {
            // Only the "=" form carries a file: a separate word would be taken
            // for the command.
            o.trace = true;
            if (given && given->empty()) return bad("", "a file name after --trace=");
            o.traceFile = given.value_or("");
        } else if (name == "--port") {
            const std::string expected = "a COM number from 1 to 16";
            if (auto text = value(name, given, expected)) {
                if (auto port = number(*text, 1, 16)) o.comNo = *port;
                else bad(*text, expected);
            }
        } else if (name == "--device") {
            const std::string expected = "the path of a serial device";
            if (auto text = value(name, given, expected)) {
                if (text->empty()) bad(*text, expected);
                else o.device = *text;
            }
        } else if (name == "--line") {
            const std::string expected = "a line setting: an index 0 to 11 or one of " + settingsList();
            if (auto text = value(name, given, expected)) {
                if (auto index = lineSettingOf(*text)) o.lineIndex = *index;
                else bad(*text, expected);
            }
        } else if (name == "--id") {
            const std::string expected = "the controller ID, two characters";
            if (auto text = value(name, given, expected)) {
                if (text->size() == 2 && printableAscii(*text)) o.id = *text;
                else bad(*text, expected);
            }
        } else if (name == "--language") {
            const std::string expected = "en, gb or big5";
            if (auto text = value(name, given, expected)) {
                if (auto language = languageOf(*text)) o.language = *language;
                else bad(*text, expected);
            }
        } else if (name == "--outputs") {
            const std::string expected = "four digits 0 or 1 for DO1 to DO4, e.g. 1010";
            if (auto text = value(name, given, expected)) {
                if (text->size() == 4 && text->find_first_not_of("01") == std::string::npos) {
                    o.outputs = *text;
                    outputsGiven_ = true;
                } else {
                    bad(*text, expected);
                }
            }
        } else if (name == "--seconds") {
            const std::string expected = "a whole number of seconds from 1 to 604800";
            if (auto text = value(name, given, expected)) {
                if (auto seconds = number(*text, 1, 604800)) o.seconds = *seconds;
                else bad(*text, expected);
            }
        } else {
            fail(UsageProblem::UnknownOption, "unknown option " + quoted(word) + "; see --help");
        }
    }

    void commandArguments(const std::vector<std::string>& arguments) {
        CtlOptions& o = result_.options;
        const std::string command = commandName(o.command);
        const auto atMost = [&](std::size_t count) {
            if (arguments.size() > count)
                fail(UsageProblem::ExtraArgument,
                     command + ": unexpected argument " + quoted(arguments[count]) +
                         (count == 0 ? "; it takes none" : ""));
        };
        const auto needOne = [&](const std::string& what) {
            if (arguments.empty()) fail(UsageProblem::MissingArgument, command + ": missing " + what);
            atMost(1);
            return ok();
        };

        switch (o.command) {
        case CtlCommand::Scan:
        case CtlCommand::Info:
        case CtlCommand::FactoryDefault:
        case CtlCommand::Watch:
        case CtlCommand::AutoTest:
        case CtlCommand::Ports:
            atMost(0);
            break;
        case CtlCommand::SetClock: {
            atMost(2);
            if (!ok() || arguments.empty()) break;
            const std::string text = arguments.size() == 2 ? arguments[0] + " " + arguments[1] : arguments[0];
            if (auto when = clockOf(text)) o.clock = *when;
            else
                fail(UsageProblem::BadValue,
                     command + ": expected a date and time as YYYY-MM-DD HH:MM:SS, got " + quoted(text));
            break;
        }
        case CtlCommand::Alarm: {
            std::string kinds;
            for (int k = 0; k < 7; ++k) kinds += (k ? ", " : "") + std::string(AlarmKindNames[k]);
            const std::string expected = "the alarm KIND: 0 to 6 or one of " + kinds;
            if (!needOne(expected)) break;
            if (auto kind = alarmKindOf(arguments[0])) o.alarmKind = *kind;
            else fail(UsageProblem::BadValue, command + ": expected " + expected + ", got " + quoted(arguments[0]));
            break;
        }
        case CtlCommand::Card: {
            const std::string expected = "the card ID, up to 8 printable characters";
            if (!needOne(expected)) break;
            if (arguments[0].size() <= MaxCardIdLength && printableAscii(arguments[0])) o.cardId = arguments[0];
            else fail(UsageProblem::BadValue, command + ": expected " + expected + ", got " + quoted(arguments[0]));
            break;
        }
        case CtlCommand::LineSetting: {
            const std::string expected = "the new line setting: an index 0 to 11 or one of " + settingsList();
            if (!needOne(expected)) break;
            if (auto index = lineSettingOf(arguments[0])) o.lineSetting = *index;
            else fail(UsageProblem::BadValue, command + ": expected " + expected + ", got " + quoted(arguments[0]));
            break;
        }
        case CtlCommand::Send: {
            const std::string expected = "the command TEXT to put behind the controller ID, up to 253 characters";
            if (!needOne(expected)) break;
            if (arguments[0].size() <= MaxCommandLength) o.text = arguments[0];
            else fail(UsageProblem::BadValue, command + ": expected " + expected + ", got " +
                                                  std::to_string(arguments[0].size()) + " characters");
            break;
        }
        }
    }

    void checkCombinations() {
        const CtlOptions& o = result_.options;
        const bool test = o.command == CtlCommand::Watch || o.command == CtlCommand::AutoTest;
        const bool place = o.comNo > 0 || !o.device.empty();
        if (o.comNo > 0 && !o.device.empty())
            fail(UsageProblem::Conflict, "--port and --device: give one of them, not both");
        else if (place && o.command == CtlCommand::Scan)
            fail(UsageProblem::Conflict,
                 std::string(o.comNo > 0 ? "--port" : "--device") + ": not with scan, which tries COM1 to COM16");
        else if (o.command == CtlCommand::Ports && (place || o.lineIndex || o.id))
            fail(UsageProblem::Conflict,
                 std::string(o.comNo > 0 ? "--port" : !o.device.empty() ? "--device" : o.lineIndex ? "--line" : "--id") +
                     ": not with ports, which lists every COM number");
        else if (outputsGiven_ && !test)
            fail(UsageProblem::Conflict, "--outputs: only with watch or auto-test");
        else if (o.seconds > 0 && !test)
            fail(UsageProblem::Conflict, "--seconds: only with watch or auto-test");
        else if (o.allSettings && o.command != CtlCommand::Scan)
            fail(UsageProblem::Conflict, "--all-settings: only with scan");
        else if (o.allSettings && o.lineIndex)
            fail(UsageProblem::Conflict, "--all-settings and --line: give one of them, not both");
        else if (o.id && o.command == CtlCommand::Scan)
            fail(UsageProblem::Conflict, "--id: not with scan, which learns the ID from the controller");
    }

    static std::string commandList() {
        std::string list;
        for (const auto& entry : Commands) list += (list.empty() ? "" : ", ") + std::string(entry.name);
        return list;
    }

    const std::vector<std::string>& words_;
    std::size_t next_ = 0;
    bool outputsGiven_ = false;
    ParsedCommandLine result_;
};

}  // namespace

ParsedCommandLine parseCtlArguments(const std::vector<std::string>& words) { return Parser(words).run(); }

const char* commandName(CtlCommand command) {
    for (const auto& entry : Commands)
        if (entry.command == command) return entry.name;
    return "?";
}

std::string ctlHelpText() {
    return "usage: qx530ctl [options] COMMAND [ARGUMENTS]\n"
           "\n"
           "commands:\n"
           "  scan                        find the controller on COM1..COM16 and identify it;\n"
           "                              saves the port and line setting where it was found\n"
           "  info                        identify the controller at the saved place\n"
           "  set-clock [YYYY-MM-DD HH:MM:SS]  set its clock (default: the PC clock)\n"
           "  alarm KIND                  alarm test: 0..6 or off, steal, help, fire, gas, forced, duress\n"
           "  card ID                     add the reader and the test card ID (up to 8 characters)\n"
           "  factory-default             set the clock, then reset to the factory settings\n"
           "  line-setting INDEX|TEXT     change its line setting (0..11 or e.g. 38400,e,8,1)\n"
           "  watch                       DI/DO test: one line per change of the inputs and per\n"
           "                              record, until Ctrl-C, SIGTERM or --seconds\n"
           "  send TEXT                   send TEXT behind the controller ID, show the reply frame\n"
           "  auto-test                   the production test: clock, card, outputs and alarm, watch\n"
           "  ports                       every COM number, its device and whether it can be opened\n"
           "\n"
           "options:\n"
           "  --port N          COM number 1..16 instead of the saved one\n"
           "  --device PATH     a serial device instead of a COM number\n"
           "  --line TEXT       line setting instead of the saved one (0..11 or e.g. 19200,e,8,1)\n"
           "  --line TEXT       scan: only this line setting on every port\n"
           "  --all-settings    scan: all twelve line settings on every port (the default)\n"
           "  --id XX           the controller ID (default: asked of the controller)\n"
           "  --outputs XXXX    watch, auto-test: outputs DO1..DO4 to drive, e.g. 1010\n"
           "  --seconds N       watch, auto-test: stop after N seconds\n"
           "  --json            one JSON object per line for each result or event\n"
           "  --trace[=FILE]    write the traffic trace to FILE (default: trace.log in the\n"
           "                    configuration folder)\n"
           "  --language L      en, gb or big5 (default: the window's language)\n"
           "  --help, --version\n"
           "\n"
           "exit status: 0 success, 1 the controller did not answer or refused,\n"
           "             2 bad usage, 3 a port problem (the reason on standard error)\n";
}
