#include "ctl/arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <utility>

#include "base/line_settings.h"
#include "i18n/config_file_problems.h"
#include "link/commands.h"
#include "link/link.h"
#include "ports/com_numbering.h"
#include "transport/network_url.h"

const char* const AlarmKindNames[7] = {"off", "steal", "help", "fire", "gas", "forced", "duress"};

namespace {

constexpr int MaxCardIdLength = 8;     // the window's card box holds eight characters
// A console command's text shares one request's payload with the controller's ID.
constexpr std::size_t MaxCommandLength = Link::MaxPayloadLength - cmd::AddressLength;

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
                if (word == "--trace" && next_ < words_.size()) afterBareTrace_ = words_[next_];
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
        o.command = findCtlCommand(*commandWord);
        if (!o.command) {
            fail(UsageProblem::UnknownCommand,
                 "unknown command " + quoted(*commandWord) + "; expected one of " + commandList());
            return withTraceHint();
        }
        CommandWords reader(o.command->name, arguments, o, result_.error);
        if (o.command->readArguments) o.command->readArguments(reader);
        else reader.atMost(0);
        if (ok()) checkCombinations();
        return withTraceHint();
    }

private:
    // "--trace FILE" takes FILE for the command or one of its arguments: a
    // complaint about that word says how to give the file.
    ParsedCommandLine withTraceHint() {
        if (!ok() && afterBareTrace_ && result_.error.text.find(quoted(*afterBareTrace_)) != std::string::npos)
            result_.error.text += "; to write the trace to that file, give --trace=" + *afterBareTrace_;
        return result_;
    }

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
            const std::string expected =
                "a COM number from " + comRangeText() + ", or a list of them (1,3,5), each with @LINE if it has a line setting of its own";
            if (auto text = value(name, given, expected)) {
                for (const std::string& item : portItems(*text)) {
                    const PlaceText port = placeAndLine(item);
                    const auto comNo = number(port.place, FirstComNumber, LastComNumber);
                    if (!comNo) return bad(port.place, expected);
                    addPlace(CtlPlace{*comNo, {}, port.lineIndex});
                }
            }
        } else if (name == "--device") {
            const std::string expected = "the path of a serial device, or rfc2217://HOST:PORT or socket://HOST:PORT, "
                                         "with @LINE if it has a line setting of its own";
            if (auto text = value(name, given, expected)) {
                // A name with an @ of its own stays whole.
                const PlaceText device = placeAndLine(*text);
                if (device.place.empty()) return bad(*text, expected);
                if (looksLikeNetworkUrl(device.place)) {
                    const ParsedNetworkUrl url = parseNetworkUrl(device.place);
                    if (!url.url) {
                        // Usage errors are in English, as the rest of the usage.
                        fail(UsageProblem::BadValue,
                             name + ": " + quoted(device.place) + ": " + urlProblemText(url.problem, 0));
                        return;
                    }
                }
                addPlace(CtlPlace{0, device.place, device.lineIndex});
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
        } else if (name == "--max") {
            const std::string expected = "a whole number of records from 1 to 1000000";
            if (auto text = value(name, given, expected)) {
                if (auto count = number(*text, 1, 1000000)) o.maxRecords = *count;
                else bad(*text, expected);
            }
        } else if (name == "--export") {
            const std::string expected = "a file name ending in .csv or .jsonl";
            if (auto text = value(name, given, expected)) {
                const auto endsWith = [&](const std::string& end) {
                    return text->size() > end.size() && lower(text->substr(text->size() - end.size())) == end;
                };
                if (endsWith(".csv") || endsWith(".jsonl")) o.exportFile = *text;
                else bad(*text, expected);
            }
        } else if (name == "--from" || name == "--to") {
            const std::string expected = "a date as YYYY-MM-DD";
            if (auto text = value(name, given, expected)) {
                if (text->size() == 10 && clockOf(*text + " 00:00:00")) (name == "--from" ? o.fromDate : o.toDate) = *text;
                else bad(*text, expected);
            }
        } else if (name == "--serial" || name == "--place") {
            const std::string expected = name == "--serial" ? "the controller's serial number" : "a place: COMn or a device";
            if (auto text = value(name, given, expected)) {
                if (text->empty()) return bad(*text, expected);
                (name == "--serial" ? o.serialFilter : o.placeFilter) = *text;
            }
        } else {
            fail(UsageProblem::UnknownOption, "unknown option " + quoted(word) + "; see --help");
        }
    }

    // The items of a --port list. A line setting holds commas of its own, so
    // an item with @ takes the three words after it when its setting needs them.
    static std::vector<std::string> portItems(const std::string& text) {
        std::vector<std::string> words;
        std::size_t start = 0;
        for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            words.push_back(text.substr(start, comma - start));
        words.push_back(text.substr(start));
        std::vector<std::string> items;
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::string item = words[i];
            const std::size_t at = item.find('@');
            if (at != std::string::npos && !number(item.substr(at + 1), 0, LineSettingsCount - 1))
                for (int more = 0; more < 3 && i + 1 < words.size(); ++more) item += "," + words[++i];
            items.push_back(item);
        }
        return items;
    }

    // "PLACE@LINE" split at its last @, when what follows is one of the
    // twelve line settings; otherwise the text is the place whole.
    struct PlaceText {
        std::string place;
        std::optional<int> lineIndex;
    };
    static PlaceText placeAndLine(const std::string& text) {
        const std::size_t at = text.rfind('@');
        const auto index = at == std::string::npos ? std::nullopt : lineSettingOf(text.substr(at + 1));
        if (!index) return {text, std::nullopt};
        return {text.substr(0, at), index};
    }

    // A place once: two links on one port would only get in each other's way.
    void addPlace(const CtlPlace& place) {
        CtlOptions& o = result_.options;
        for (const CtlPlace& earlier : o.places)
            if (earlier.comNo == place.comNo && earlier.device == place.device)
                return (void)fail(UsageProblem::Conflict, place.name() + ": given twice; each place runs once");
        o.places.push_back(place);
    }

    void checkCombinations() {
        const CtlOptions& o = result_.options;
        const CtlCommandSpec& command = *o.command;
        const std::string name = command.name;
        const bool place = !o.places.empty();
        const char* placeOption = place && o.places.front().comNo > 0 ? "--port" : "--device";
        if (place && command.reach == CtlReach::EveryPort)
            fail(UsageProblem::Conflict, std::string(placeOption) + ": not with " + name + ", which tries " + comRangeText("COM"));
        else if (command.reach == CtlReach::NoPort && (place || o.lineIndex || o.id))
            fail(UsageProblem::Conflict,
                 std::string(place ? placeOption : o.lineIndex ? "--line" : "--id") + ": not with " + name +
                     ", which lists every COM number");
        else if (command.reach == CtlReach::OnePlace && o.places.size() > 1)
            fail(UsageProblem::Conflict, name + ": runs on one place only, as it holds its port until it ends; give one "
                                                "--port N or --device PATH");
        else if (outputsGiven_ && !command.timed)
            fail(UsageProblem::Conflict, "--outputs: only with " + commandsWhere(&CtlCommandSpec::timed));
        else if (o.seconds > 0 && !command.timed)
            fail(UsageProblem::Conflict, "--seconds: only with " + commandsWhere(&CtlCommandSpec::timed));
        else if (o.allSettings && command.reach != CtlReach::EveryPort)
            fail(UsageProblem::Conflict, "--all-settings: only with " + searchingCommands());
        else if (o.allSettings && o.lineIndex)
            fail(UsageProblem::Conflict, "--all-settings and --line: give one of them, not both");
        else if (o.id && command.reach == CtlReach::EveryPort)
            fail(UsageProblem::Conflict, "--id: not with " + name + ", which learns the ID from the controller");
        else if (o.maxRecords > 0 && name != "records")
            fail(UsageProblem::Conflict, "--max: only with records");
        else if (!o.exportFile.empty() && name != "records" && name != "runs")
            fail(UsageProblem::Conflict, "--export: only with records or runs");
        else if (o.exportFile.empty() && (!o.fromDate.empty() || !o.toDate.empty() || !o.serialFilter.empty() ||
                                          !o.placeFilter.empty()))
            fail(UsageProblem::Conflict, std::string(!o.fromDate.empty() ? "--from"
                                                     : !o.toDate.empty() ? "--to"
                                                     : !o.serialFilter.empty() ? "--serial"
                                                                               : "--place") +
                                             ": only with records --export or runs --export, which it narrows");
        else if (!o.exportFile.empty() && (place || o.lineIndex || o.id || o.maxRecords > 0))
            fail(UsageProblem::Conflict,
                 std::string(place ? placeOption : o.lineIndex ? "--line" : o.id ? "--id" : "--max") +
                     ": not with records --export, which reads the journal and talks to no controller; "
                     "narrow it with --place");
        else if (!o.fromDate.empty() && !o.toDate.empty() && o.fromDate > o.toDate)
            fail(UsageProblem::BadValue, "--from " + o.fromDate + " is after --to " + o.toDate);
    }

    static std::string commandList() {
        std::string list;
        for (const auto& entry : ctlCommands()) list += (list.empty() ? "" : ", ") + std::string(entry.name);
        return list;
    }

    // "watch or auto-test": the commands that have the flag.
    static std::string commandsWhere(bool CtlCommandSpec::*flag) {
        std::vector<std::string> names;
        for (const auto& entry : ctlCommands())
            if (entry.*flag) names.emplace_back(entry.name);
        return alternatives(names);
    }

    static std::string searchingCommands() {
        std::vector<std::string> names;
        for (const auto& entry : ctlCommands())
            if (entry.reach == CtlReach::EveryPort) names.emplace_back(entry.name);
        return alternatives(names);
    }

    static std::string alternatives(const std::vector<std::string>& names) {
        std::string text;
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
        return text;
    }

    const std::vector<std::string>& words_;
    std::size_t next_ = 0;
    std::optional<std::string> afterBareTrace_;   // the word after a --trace without "="
    bool outputsGiven_ = false;
    ParsedCommandLine result_;
};

}  // namespace

ParsedCommandLine parseCtlArguments(const std::vector<std::string>& words) { return Parser(words).run(); }

void CommandWords::fail(UsageProblem problem, std::string text) {
    if (ok()) error_ = {problem, std::move(text)};
}

bool CommandWords::atMost(std::size_t count) {
    if (words_.size() > count)
        fail(UsageProblem::ExtraArgument,
             command_ + ": unexpected argument " + quoted(words_[count]) + (count == 0 ? "; it takes none" : ""));
    return ok();
}

const std::string* CommandWords::one(const std::string& expected) {
    if (words_.empty()) missing(expected);
    return atMost(1) && ok() ? &words_[0] : nullptr;
}

void CommandWords::missing(const std::string& expected) {
    fail(UsageProblem::MissingArgument, command_ + ": missing " + expected);
}

void CommandWords::bad(const std::string& expected, const std::string& got) {
    fail(UsageProblem::BadValue, command_ + ": expected " + expected + ", got " + got);
}

void readClockArgument(CommandWords& words) {
    const auto& given = words.words();
    if (!words.atMost(2) || given.empty()) return;
    const std::string text = given.size() == 2 ? given[0] + " " + given[1] : given[0];
    if (auto when = clockOf(text)) words.options().clock = *when;
    else words.bad("a date and time as YYYY-MM-DD HH:MM:SS", quoted(text));
}

namespace {

// The one word a command takes, stored by accept when it is of the form expected.
template <typename Accept>
void readOne(CommandWords& words, const std::string& expected, Accept accept) {
    const std::string* word = words.one(expected);
    if (word && !accept(*word, words.options())) words.bad(expected, quoted(*word));
}

}  // namespace

void readAlarmKindArgument(CommandWords& words) {
    std::string kinds;
    for (int k = 0; k < 7; ++k) kinds += (k ? ", " : "") + std::string(AlarmKindNames[k]);
    readOne(words, "the alarm KIND: 0 to 6 or one of " + kinds, [](const std::string& word, CtlOptions& o) {
        const auto kind = alarmKindOf(word);
        if (kind) o.alarmKind = *kind;
        return kind.has_value();
    });
}

void readCardArgument(CommandWords& words) {
    readOne(words, "the card ID, up to 8 printable characters", [](const std::string& word, CtlOptions& o) {
        const bool good = word.size() <= MaxCardIdLength && printableAscii(word);
        if (good) o.cardId = word;
        return good;
    });
}

void readLineSettingArgument(CommandWords& words) {
    readOne(words, "the new line setting: an index 0 to 11 or one of " + settingsList(),
            [](const std::string& word, CtlOptions& o) {
                const auto index = lineSettingOf(word);
                if (index) o.lineSetting = *index;
                return index.has_value();
            });
}

void readRunsArguments(CommandWords& words) {
    if (words.atMost(0) && words.options().exportFile.empty()) words.missing("--export FILE: runs only exports the log");
}

void readSendArgument(CommandWords& words) {
    const std::string expected =
        "the command TEXT to put behind the controller ID, up to " + std::to_string(MaxCommandLength) + " characters";
    const std::string* word = words.one(expected);
    if (!word) return;
    if (word->size() <= MaxCommandLength) words.options().text = *word;
    else words.bad(expected, std::to_string(word->size()) + " characters");
}

std::string comRangeText(const std::string& prefix) {
    return prefix + std::to_string(FirstComNumber) + " to " + prefix + std::to_string(LastComNumber);
}

std::string ctlHelpText() {
    // The commands from their table: the usage in a column, the help beside it.
    constexpr std::size_t UsageColumn = 28;
    std::string commands;
    for (const CtlCommandSpec& entry : ctlCommands()) {
        std::string usage = std::string(entry.name) + (*entry.usage ? " " : "") + entry.usage;
        usage += usage.size() < UsageColumn ? std::string(UsageColumn - usage.size(), ' ') : "  ";
        std::string help = entry.help;
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(UsageColumn + 2, ' '));
        commands.append("  ").append(usage).append(help).append("\n");
    }
    return "usage: qx530ctl [options] COMMAND [ARGUMENTS]\n"
           "\n"
           "commands:\n" +
           commands +
           "\n"
           "options:\n"
           "  --port N          COM number 1..16 instead of the saved one; a list (1,3,5)\n"
           "                    or repeated: the command runs on every place at once\n"
           "  --device PATH     a serial device instead of a COM number; may be repeated\n"
           "  --device URL      a port behind a network device server: rfc2217://HOST:PORT\n"
           "                    (line setting set on the server) or socket://HOST:PORT (raw TCP)\n"
           "  PLACE@LINE        a --port number or --device with a line setting of its own,\n"
           "                    e.g. --port 3@38400,e,8,1\n"
           "  --line TEXT       line setting instead of the saved one (0..11 or e.g. 19200,e,8,1)\n"
           "  --line TEXT       scan, discover: only this line setting on every port\n"
           "  --all-settings    scan, discover: all twelve line settings on every port (the default)\n"
           "  --id XX           the controller ID (default: asked of the controller)\n"
           "  --outputs XXXX    watch, auto-test: outputs DO1..DO4 to drive, e.g. 1010\n"
           "  --seconds N       watch, auto-test: stop after N seconds\n"
           "  --max N           records: stop after N records\n"
           "  --export FILE     records: write the journal to FILE (.csv or .jsonl) instead\n"
           "  --export FILE     runs: write the log of the auto tests to FILE (.csv or .jsonl)\n"
           "  --from DATE       with --export: only from DATE on (YYYY-MM-DD)\n"
           "  --to DATE         with --export: only up to DATE\n"
           "  --serial TEXT     with --export: only the controller of this serial number\n"
           "  --place NAME      with --export: only at COMn or a device\n"
           "  --json            one JSON object per line for each result or event\n"
           "  --trace[=FILE]    write the traffic trace to FILE (default: trace.log in the\n"
           "                    configuration folder)\n"
           "  --language L      en, gb or big5 (default: the window's language)\n"
           "  --help, --version\n"
           "\n"
           "exit status: 0 success, 1 the controller did not answer or refused,\n"
           "             2 bad usage, 3 a port problem or a record journal that cannot be\n"
           "             written (the reason on standard error)\n";
}
