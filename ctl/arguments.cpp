/*
 * Reads qx530ctl's command line into CtlOptions, a chosen verb and its arguments, and builds the
 * help text from the same tables. Parser walks the words once. Each word starting with "-" is
 * looked up in the option table, whose row says whether a value follows and holds a reader that
 * checks the value and stores it through an OptionValue. The first other word is the verb, and the
 * words after it go to the verb's own argument reader. The first usage error recorded wins and
 * ends the walk. After that, the combination rules are tried in order, and the first one that
 * refuses becomes the error.
 */
#include "ctl/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <utility>

#include "base/line_settings.h"
#include "ops/id_range.h"
#include "ports/com_numbering.h"
#include "ports/place_text.h"
#include "transport/network_url.h"

// Adds no escaping: a quote inside the text stays as it is, and messages show the word exactly as
// given.
std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Each byte goes through unsigned char, so bytes above 0x7F never reach std::tolower as negative
// values. Only ASCII letters change under the C locale.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Accepts 0x20 through 0x7E, so a space counts as printable. An empty string passes, because
// all_of holds on no elements.
bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; });
}

// The whole text must be one int within [low, high]. For example, "7x" fails because from_chars
// stops before the end, and "-3" parses but then fails when low is 0. Overflow sets an error code
// and gives nullopt. from_chars takes a leading minus sign but not a plus sign or spaces.
std::optional<int> wholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [used, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || used != end || value < low || value > high) return std::nullopt;
    return value;
}

// Line settings contain commas of their own, so settings are joined with ", " to keep them apart
// in the --line message.
std::string lineSettingList() {
    std::string list;
    for (int i = 0; i < LineSettingsCount; ++i) list += (i ? ", " : "") + std::string(LineSettings[i]);
    return list;
}

// An index is tried first, then the name in lower case. For example, "2" gives index 2, and
// "19200,E,8,1" is looked up as "19200,e,8,1". A number past the last index is not an index, so it
// falls through to the name lookup.
std::optional<int> lineSettingOf(const std::string& text) {
    if (auto index = wholeNumber(text, 0, LineSettingsCount - 1)) return index;
    const int index = lineSettingIndex(lowerCase(text));
    if (index >= 0) return index;
    return std::nullopt;
}

namespace {

// Gregorian rule: a year divisible by 100 is a leap year only when it is also divisible by 400.
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// 0..99 as two digits.
std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    // Only pads a single digit. A value of 100 or more keeps all its digits.
    if (value < 10) text.insert(text.begin(), '0');
    return text;
}

}  // namespace

// Takes exactly "YYYY-MM-DD HH:MM:SS", with a space or "T" between date and time. Any other length
// or separator is refused before any digits are read.
std::optional<std::tm> dateTimeOf(const std::string& text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // Every character must be a digit before wholeNumber runs, because from_chars would accept a
    // minus sign. Without this check, a month field of "-1" would parse, and the range check alone
    // would have to catch it.
    const auto part = [&](std::size_t at, std::size_t length, int low, int high) {
        const std::string digits = text.substr(at, length);
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::optional<int>();
        return wholeNumber(digits, low, high);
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
    // The value is zero-initialised, so tm_wday and tm_yday stay 0. They are not worked out here.
    std::tm when{};
    when.tm_year = *year - 1900;
    when.tm_mon = *month - 1;
    when.tm_mday = *day;
    when.tm_hour = *hour;
    when.tm_min = *minute;
    when.tm_sec = *second;
    // -1 is the standard "unknown" daylight-saving value, so mktime decides it when the value is
    // passed to mktime.
    when.tm_isdst = -1;
    return when;
}

// Always uses a space separator, so a "T" given to dateTimeOf comes back as a space. The year is
// not padded, which is harmless because dateTimeOf only accepts 1900 and later.
std::string dateTimeText(const std::tm& when) {
    return std::to_string(when.tm_year + 1900) + "-" + twoDigits(when.tm_mon + 1) + "-" + twoDigits(when.tm_mday) +
           " " + twoDigits(when.tm_hour) + ":" + twoDigits(when.tm_min) + ":" + twoDigits(when.tm_sec);
}

namespace {

// Walks ctlVerbs() in table order and keeps the names the predicate accepts. Help prefixes and
// "only with" messages list verbs in this order.
std::vector<std::string> verbsWhere(const std::function<bool(const Verb&)>& has) {
    std::vector<std::string> names;
    for (const Verb* verb : ctlVerbs())
        if (has(*verb)) names.emplace_back(verb->name());
    return names;
}

std::vector<std::string> verbsTaking(const std::string& option) {
    return verbsWhere([&option](const Verb& verb) { return verb.takes(option); });
}

// Searching verbs are those whose reach is every port. They are the verbs that try ports rather
// than work on a given place.
std::vector<std::string> searchingVerbs() {
    return verbsWhere([](const Verb& verb) { return verb.reach() == CtlReach::EveryPort; });
}

// "scan, discover: " for the help.
std::string helpPrefix(const std::vector<std::string>& names) {
    // An empty list still gives ": ", so a verb table with no matches produces a help text
    // starting with a bare colon.
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text + ": ";
}

std::string comNumbers() { return std::to_string(FirstComNumber) + ".." + std::to_string(LastComNumber); }
std::string lineIndexes() { return "0.." + std::to_string(LineSettingsCount - 1); }

// "PLACE@LINE" split at its last @, when what follows is one of the
// twelve line settings; otherwise the text is the place whole.
struct PlaceText {
    std::string place;
    std::optional<int> lineIndex;
};
PlaceText placeAndLine(const std::string& text) {
    // The last "@" is used, so a device name with an "@" of its own keeps it. For example,
    // "dev@x@19200,e,8,1" splits into place "dev@x" and that line setting. With "dev@x", the text
    // after the "@" is not a setting, so the whole text is the place. "3@2" reads as index 2,
    // because lineSettingOf accepts index numbers.
    const std::size_t at = text.rfind('@');
    const auto index = at == std::string::npos ? std::nullopt : lineSettingOf(text.substr(at + 1));
    if (!index) return {text, std::nullopt};
    return {text.substr(0, at), index};
}

// A --port item: a COM number (3, or COM3 in any case), then "@LINE" and
// "@id=XX", each when the place has one of its own.
enum class ItemFault { None, BadId, BadPort };
struct PortItem {
    ItemFault fault = ItemFault::None;
    CtlPlace place;
    std::string port;   // BadPort: the port as written, without its line setting
};
// The ID suffix is cut first, because it follows any "@LINE". For example,
// "com3@19200,e,8,1@id=02" gives ID "02", then place "com3" with that line setting, then COM
// number 3 if it is within range.
PortItem readPortItem(const std::string& item) {
    PortItem read;
    const IdSuffix cut = cutIdSuffix(item);
    if (cut.bad) {
        read.fault = ItemFault::BadId;
        return read;
    }
    const PlaceText port = placeAndLine(cut.rest);
    std::string number = port.place;
    // Only a prefix followed by more text is removed, so "COM" alone stays and fails the digit
    // test. The prefix is compared in lower case, so "Com3" reads as 3.
    if (number.size() > 3 && lowerCase(number.substr(0, 3)) == "com") number.erase(0, 3);
    // The digit test keeps out signs such as "-3", which wholeNumber alone would parse before its
    // range check.
    const bool digits = !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
    const auto comNo = digits ? wholeNumber(number, FirstComNumber, LastComNumber) : std::nullopt;
    if (!comNo) {
        read.fault = ItemFault::BadPort;
        // The BadPort message shows the place as written, without its "@LINE" and "@id=" parts.
        read.port = port.place;
        return read;
    }
    read.place = CtlPlace{*comNo, {}, port.lineIndex, cut.id};
    return read;
}

// The items of a --port list. A line setting holds commas of its own, and
// an ID may too, so an item is the longest run of the comma-separated words
// that reads as one (a line setting takes three more words, an ID at most
// two). A run that never reads as one ends where it did before IDs were
// written in places: with @, the three words after it when its setting
// needs them; what is wrong with it is then said of that item.
std::vector<std::string> portItems(const std::string& text) {
    // Three more words cover a line setting such as "19200,e,8,1", and two more cover an ID that
    // holds commas.
    constexpr std::size_t MostMoreWords = 5;
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        words.push_back(text.substr(start, comma - start));
    words.push_back(text.substr(start));
    std::vector<std::string> items;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string run = words[i];
        std::optional<std::size_t> longest;
        // Every run length up to the limit is tried, and the longest run that reads without a
        // fault is kept. So "3@19200,e,8,1" becomes one item of four words, while "1,3,5" becomes
        // three items, because a run holding a comma and no "@" never reads as a COM number.
        for (std::size_t more = 0; more <= MostMoreWords && i + more < words.size(); ++more) {
            if (more > 0) run += "," + words[i + more];
            if (readPortItem(run).fault == ItemFault::None) longest = more;
        }
        std::string item = words[i];
        if (longest) {
            for (std::size_t more = 1; more <= *longest; ++more) item += "," + words[i + more];
            i += *longest;
        } else if (const std::size_t at = item.find('@');
                   at != std::string::npos && !wholeNumber(item.substr(at + 1), 0, LineSettingsCount - 1)) {
            for (int more = 0; more < 3 && i + 1 < words.size(); ++more) item += "," + words[++i];
        }
        items.push_back(item);
    }
    return items;
}

// Case-insensitive. The result is 0, 1 or 2 for en, gb and big5, in the order the help lists them.
std::optional<int> languageOf(const std::string& text) {
    const std::string name = lowerCase(text);
    if (name == "en") return 0;
    if (name == "gb") return 1;
    if (name == "big5") return 2;
    return std::nullopt;
}

// One option being read: its name as given, its value, what the value must
// be, and where it goes.
class OptionValue {
public:
    OptionValue(std::string name, std::string value, const UsageMessage& expected, CtlOptions& options,
                UsageError& error)
        : name(std::move(name)), value(std::move(value)), options(options), expected_(expected), error_(error) {}

    // The option's name as typed, without any "=value". For example, "-h" stays "-h", and messages
    // name it this way.
    const std::string name;
    const std::string value;   // empty for a flag
    // Refers to the parser's result, so readers store straight into the options being built.
    CtlOptions& options;
    // Set only by the --outputs reader. Parser collects it after each read for the rule that
    // refuses --outputs with a verb that does not take it.
    bool outputsGiven = false;

    // Keeps the first error only. A later fail leaves it in place, so the message is about the
    // earliest fault.
    void fail(UsageProblem problem, UsageMessage message) {
        if (error_.problem == UsageProblem::None) error_ = {problem, std::move(message)};
    }
    // A place whose "@id=" is not two printable characters at its end.
    void badId(const std::string& got) { fail(UsageProblem::BadValue, {UsageText::BadPlaceId, {name, quoted(got)}}); }
    // "NAME: expected EXPECTED, got \"GOT\"", with what the option's row expects.
    void bad(const std::string& got) {
        // expected_ is the row's own "what the value must be" message, so each option's complaint
        // uses its own row's wording.
        fail(UsageProblem::BadValue, {UsageText::ExpectedGot, {name, expected_, quoted(got)}});
    }
    // A place once: two links on one port would only get in each other's way.
    void addPlace(const CtlPlace& place) {
        // One port may be given again with another ID (several controllers
        // on its line, worked one after another), never twice alike.
        for (const CtlPlace& earlier : options.places)
            if (earlier.comNo == place.comNo && earlier.device == place.device && earlier.id == place.id)
                return fail(UsageProblem::Conflict, {UsageText::GivenTwice, {place.name()}});
        options.places.push_back(place);
    }

private:
    // Refers to a field of a row in the static option table, so it outlives every OptionValue.
    const UsageMessage& expected_;
    // Refers to the parser's result error, the same error that fail writes.
    UsageError& error_;
};

// One line of the options' help: the option as it is written, then what
// it does, its further lines under the first.
struct HelpLine {
    std::string option;
    std::string text;
};

enum class Takes {
    Nothing,      // a flag: a value after "=" is an error
    Value,        // after "=" or in the next word
    InlineOnly,   // only after "=": a next word would be the command's
};

// A row without names is never matched by findOption and only adds its help lines.
struct OptionRow {
    std::vector<std::string> names;   // the first is the one in messages
    Takes takes = Takes::Nothing;
    UsageMessage expected;            // what its value must be, in messages
    std::function<void(OptionValue&)> read;
    std::vector<HelpLine> help;
};

// The options, in the order of the help. A row without names is a line of
// the help alone.
const std::vector<OptionRow>& optionTable() {
    // Built once, on the first call. The verb prefixes are computed then from ctlVerbs(), so the
    // verb table must be usable by that time.
    static const std::vector<OptionRow> table = [] {
        const std::string searching = helpPrefix(searchingVerbs());
        const std::string timed = helpPrefix(verbsTaking("--seconds"));
        std::vector<OptionRow> rows;
        rows.push_back(
            {{"--port"},
             Takes::Value,
             {UsageText::ExpectPort, {std::to_string(FirstComNumber), std::to_string(LastComNumber)}},
             [](OptionValue& v) {
                 // Items are added in order. The first faulty item returns at once, and its error
                 // stops the parse.
                 for (const std::string& item : portItems(v.value)) {
                     const PortItem read = readPortItem(item);
                     // A bad ID names the whole item, because the item cannot be split into a
                     // place once its ID is bad.
                     if (read.fault == ItemFault::BadId) return v.badId(item);
                     if (read.fault == ItemFault::BadPort) return v.bad(read.port);
                     v.addPlace(read.place);
                 }
             },
             {{"--port N", "COM number " + comNumbers() + " (or COMn) instead of the saved one; a list\n"
                           "(1,3,5) or repeated: the command runs on every place at once"}}});
        rows.push_back(
            {{"--device"},
             Takes::Value,
             UsageText::ExpectDevice,
             [](OptionValue& v) {
                 // An ID at the end; then a name with an @ of its own stays whole.
                 const IdSuffix cut = cutIdSuffix(v.value);
                 // The message shows the whole value, because the ID could not be cut from it.
                 if (cut.bad) return v.badId(v.value);
                 const PlaceText device = placeAndLine(cut.rest);
                 // An empty place is refused, such as "" or "@19200,e,8,1", where only a line
                 // setting was given.
                 if (device.place.empty()) return v.bad(v.value);
                 // A network URL is parsed here, so a malformed one becomes a usage error that
                 // names the value and the parser's problem.
                 if (looksLikeNetworkUrl(device.place)) {
                     const ParsedNetworkUrl url = parseNetworkUrl(device.place);
                     if (!url.url)
                         return v.fail(UsageProblem::BadValue, {UsageText::BadNetworkPort,
                                                                {v.name, quoted(device.place), UsageMessage(url.problem)}});
                 }
                 // COM number 0 marks a device place. placeOption and the place-ID rule use this
                 // to say "--device".
                 v.addPlace(CtlPlace{0, device.place, device.lineIndex, cut.id});
             },
             {{"--device PATH", "a serial device instead of a COM number; may be repeated"},
              {"--device URL", "a port behind a network device server: rfc2217://HOST:PORT\n"
                               "(line setting set on the server) or socket://HOST:PORT (raw TCP)"}}});
        // A help-only row: PLACE@LINE and PLACE@id=XX are not options, but the help lists them
        // among the options.
        rows.push_back({{},
                        Takes::Nothing,
                        {},
                        {},
                        {{"PLACE@LINE", "a --port number or --device with a line setting of its own,\n"
                                        "e.g. --port 3@38400,e,8,1"},
                         {"PLACE@id=XX", "one with a controller ID of its own, after any @LINE (it wins\n"
                                         "over --id): a controller on a line shared by several, e.g.\n"
                                         "--port COM3@19200,e,8,1@id=02"}}});
        rows.push_back({{"--line"},
                        Takes::Value,
                        {UsageText::ExpectLine, {lineSettingList()}},
                        [](OptionValue& v) {
                            // Accepts an index number or a setting name, the same way as
                            // PLACE@LINE.
                            if (auto index = lineSettingOf(v.value)) v.options.lineIndex = *index;
                            else v.bad(v.value);
                        },
                        {{"--line TEXT", "line setting instead of the saved one (" + lineIndexes() +
                                             " or e.g. 19200,e,8,1)"},
                         {"--line TEXT", searching + "only this line setting on every port"}}});
        rows.push_back({{"--all-settings"},
                        Takes::Nothing,
                        {},
                        [](OptionValue& v) { v.options.allSettings = true; },
                        {{"--all-settings", searching + "all twelve line settings on every port (the default)"}}});
        rows.push_back({{"--id"},
                        Takes::Value,
                        UsageText::ExpectId,
                        [](OptionValue& v) {
                            // Exactly two printable ASCII characters, and a space counts as one of
                            // them.
                            if (v.value.size() == 2 && printableAscii(v.value)) v.options.id = v.value;
                            else v.bad(v.value);
                        },
                        {{"--id XX", "the controller ID (default: asked of the controller)"}}});
        const std::string surveying = helpPrefix(verbsTaking("--ids"));
        rows.push_back({{"--ids"},
                        Takes::Value,
                        UsageText::ExpectIdRange,
                        [](OptionValue& v) {
                            // Keeps the raw text in idRange, and the combination rules test
                            // idRange to see whether --ids was given. The parsed IDs go to
                            // surveyIds.
                            ops::IdRangeResult range = ops::parseIdRange(v.value);
                            if (!range.ok()) return v.bad(v.value);
                            v.options.idRange = v.value;
                            v.options.surveyIds = std::move(range.ids);
                        },
                        {{"--ids RANGE", surveying + "ask each controller ID of RANGE on every port\n"
                                                     "(or on the --port and --device places), all ports at\n"
                                                     "once: several controllers on one line, a row each.\n"
                                                     "RANGE: 01-99, a list 01,02,A1 or a mix; 00 never"}}});
        rows.push_back({{"--write-site"},
                        Takes::Value,
                        UsageText::ExpectSiteFile,
                        [](OptionValue& v) {
                            // Refuses an empty value, as given by "--write-site=".
                            if (v.value.empty()) return v.bad(v.value);
                            v.options.writeSite = v.value;
                        },
                        {{"--write-site FILE", "with --ids: write what was found to FILE as a site file"}}});
        rows.push_back({{"--force"},
                        Takes::Nothing,
                        {},
                        [](OptionValue& v) { v.options.force = true; },
                        {{"--force", "with --write-site: replace a file already there"}}});
        rows.push_back({{"--outputs"},
                        Takes::Value,
                        UsageText::ExpectOutputs,
                        [](OptionValue& v) {
                            // Exactly four characters, each "0" or "1", one per output from DO1 to
                            // DO4.
                            if (v.value.size() == 4 && v.value.find_first_not_of("01") == std::string::npos) {
                                v.options.outputs = v.value;
                                v.outputsGiven = true;
                            } else {
                                v.bad(v.value);
                            }
                        },
                        {{"--outputs XXXX", timed + "outputs DO1..DO4 to drive, e.g. 1010"}}});
        rows.push_back({{"--seconds"},
                        Takes::Value,
                        UsageText::ExpectSeconds,
                        [](OptionValue& v) {
                            // 1 to 604800 seconds, which is at most seven days (7 × 86400).
                            if (auto seconds = wholeNumber(v.value, 1, 604800)) v.options.seconds = *seconds;
                            else v.bad(v.value);
                        },
                        {{"--seconds N", timed + "stop after N seconds"}}});
        rows.push_back({{"--max"},
                        Takes::Value,
                        UsageText::ExpectMax,
                        [](OptionValue& v) {
                            // 1 to 1000000 records.
                            if (auto count = wholeNumber(v.value, 1, 1000000)) v.options.maxRecords = *count;
                            else v.bad(v.value);
                        },
                        {{"--max N", helpPrefix(verbsTaking("--max")) + "stop after N records"}}});
        rows.push_back({{"--export"},
                        Takes::Value,
                        UsageText::ExpectExportFile,
                        [](OptionValue& v) {
                            const std::string& text = v.value;
                            const auto endsWith = [&](const std::string& end) {
                                // The name must be longer than the extension, so ".csv" alone is
                                // refused. The extension is compared in lower case, so "log.CSV"
                                // is accepted and stored as given.
                                return text.size() > end.size() &&
                                       lowerCase(text.substr(text.size() - end.size())) == end;
                            };
                            if (endsWith(".csv") || endsWith(".jsonl")) v.options.exportFile = text;
                            else v.bad(text);
                        },
                        {{"--export FILE", "records: write the journal to FILE (.csv or .jsonl) instead"},
                         {"--export FILE", "runs: write the log of the auto tests to FILE (.csv or .jsonl)"}}});
        // A reader factory. The pointer to member lets --from and --to share one check. The date
        // is validated by appending midnight and asking dateTimeOf, and the text is stored as
        // given.
        const auto date = [](std::string CtlOptions::*field) {
            return [field](OptionValue& v) {
                // The size test keeps out the time part, so "YYYY-MM-DD HH:MM:SS" given to --from
                // is refused.
                if (v.value.size() == 10 && dateTimeOf(v.value + " 00:00:00")) v.options.*field = v.value;
                else v.bad(v.value);
            };
        };
        rows.push_back({{"--from"},
                        Takes::Value,
                        UsageText::ExpectDate,
                        date(&CtlOptions::fromDate),
                        {{"--from DATE", "with --export: only from DATE on (YYYY-MM-DD)"}}});
        rows.push_back({{"--to"},
                        Takes::Value,
                        UsageText::ExpectDate,
                        date(&CtlOptions::toDate),
                        {{"--to DATE", "with --export: only up to DATE"}}});
        // A reader factory for text options that only refuse an empty value.
        const auto text = [](std::string CtlOptions::*field) {
            return [field](OptionValue& v) {
                if (v.value.empty()) return v.bad(v.value);
                v.options.*field = v.value;
            };
        };
        rows.push_back({{"--serial"},
                        Takes::Value,
                        UsageText::ExpectSerial,
                        text(&CtlOptions::serialFilter),
                        {{"--serial TEXT", "with --export: only the controller of this serial number"}}});
        // --place names places of the site with --site, and narrows an
        // export without it; the two never meet, as --site and --export
        // exclude each other.
        rows.push_back({{"--place"},
                        Takes::Value,
                        UsageText::ExpectPlace,
                        [](OptionValue& v) {
                            if (v.value.empty()) return v.bad(v.value);
                            // placeFilter keeps only the last --place given. placeNames keeps
                            // every --place, for use with --site.
                            v.options.placeFilter = v.value;
                            v.options.placeNames.push_back(v.value);
                        },
                        {{"--place NAME", "with --export: only at COMn or a device;\n"
                                          "with --site: only the places of these names (NAME,NAME,...)"}}});
        rows.push_back({{"--site"},
                        Takes::Value,
                        UsageText::ExpectSiteFile,
                        [](OptionValue& v) {
                            // Unlike the others, this does not return after bad, but the else has
                            // the same effect.
                            if (v.value.empty()) v.bad(v.value);
                            else v.options.siteFile = v.value;
                        },
                        {{"--site FILE", "every place of the site file FILE at once, each at its own line\n"
                                         "setting and ID, results prefixed by its name; discover --site\n"
                                         "says of each whether it is found, silent or changed"}}});
        rows.push_back({{"--json"},
                        Takes::Nothing,
                        {},
                        [](OptionValue& v) { v.options.json = true; },
                        {{"--json", "one JSON object per line for each result or event"}}});
        rows.push_back({{"--trace"},
                        Takes::InlineOnly,
                        UsageText::ExpectTraceFile,
                        [](OptionValue& v) { v.options.traceFile = v.value; },
                        {{"--trace[=FILE]", "write the traffic trace to FILE (default: trace.log in the\n"
                                            "configuration folder)"}}});
        rows.push_back({{"--language"},
                        Takes::Value,
                        UsageText::ExpectLanguage,
                        [](OptionValue& v) {
                            if (auto language = languageOf(v.value)) v.options.language = *language;
                            else v.bad(v.value);
                        },
                        {{"--language L", "en, gb or big5 (default: the window's language)"}}});
        rows.push_back({{"--help", "-h"},
                        Takes::Nothing,
                        {},
                        [](OptionValue& v) {
                            // Changes the action only while it is still Run, so the first of
                            // --help and --version given wins.
                            if (v.options.action == CtlOptions::Action::Run) v.options.action = CtlOptions::Action::Help;
                        },
                        {{"--help, --version", ""}}});
        rows.push_back({{"--version"},
                        Takes::Nothing,
                        {},
                        [](OptionValue& v) {
                            if (v.options.action == CtlOptions::Action::Run)
                                v.options.action = CtlOptions::Action::Version;
                        },
                        {}});
        return rows;
    }();
    return table;
}

const OptionRow* findOption(const std::string& name) {
    // A linear search by the name as typed. "-h" finds the --help row through its second name.
    for (const OptionRow& row : optionTable())
        if (std::find(row.names.begin(), row.names.end(), name) != row.names.end()) return &row;
    return nullptr;
}

// What goes with what, in the order the checks are made: the first that
// holds is the usage error. Each says what it refuses, or nothing.
struct Combination {
    const CtlOptions& o;
    const Verb& verb;
    bool outputsGiven;

    // Reads the options only. The verb's reach and what it takes decide each rule.
    bool place() const { return !o.places.empty(); }
    bool site() const { return !o.siteFile.empty(); }
    // Looks only at the first place: it says "--port" when that place is a COM number.
    const char* placeOption() const { return place() && o.places.front().comNo > 0 ? "--port" : "--device"; }
    // "--outputs: only with watch or auto-test": the verbs that take it.
    UsageMessage onlyWith(const std::string& option) const {
        return {UsageText::OnlyWith, {option, usageAlternatives(verbsTaking(option))}};
    }
};

using CombinationRule = std::function<std::optional<UsageError>(const Combination&)>;

// Wraps a message as a Conflict, the problem kind of almost every rule. Only the last rule reports
// BadValue.
std::optional<UsageError> conflict(UsageMessage message) {
    return UsageError{UsageProblem::Conflict, std::move(message)};
}

// The rules are tried in this order, and the first refusal is the error. So --site together with
// --port is reported before any --outputs complaint.
const std::vector<CombinationRule>& combinationRules() {
    static const std::vector<CombinationRule> rules = {
        [](const Combination& c) -> std::optional<UsageError> {
            // discover --ids surveys the places given, when any.
            if (c.place() && c.verb.reach() == CtlReach::EveryPort && !c.o.idRange)
                return conflict({UsageText::NotWithSearch,
                                 {c.placeOption(), c.verb.name(), std::to_string(FirstComNumber),
                                  std::to_string(LastComNumber)}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // Verbs that use no port refuse every way of choosing a port. The message names the
            // first of these found: a place, then --site, then --line, then --id.
            if (c.verb.reach() == CtlReach::NoPort && (c.place() || c.site() || c.o.lineIndex || c.o.id))
                return conflict({UsageText::NotWithNoPort,
                                 {c.place()            ? c.placeOption()
                                  : c.site()           ? "--site"
                                  : c.o.lineIndex      ? "--line"
                                                       : "--id",
                                  c.verb.name()}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // The site's places are all the places; a verb that tries every
            // port takes a site only when it says so (discover).
            if (c.site() && c.place()) return conflict({UsageText::NotWithSite, {c.placeOption()}});
            // A survey by ID looks at ports; a site's places are checked as they are.
            if (c.site() && c.o.idRange) return conflict({UsageText::NotWithSite, {"--ids"}});
            if (c.site() && c.verb.reach() == CtlReach::EveryPort && !c.verb.takes("--site"))
                return conflict({UsageText::NotWithSearch,
                                 {"--site", c.verb.name(), std::to_string(FirstComNumber),
                                  std::to_string(LastComNumber)}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // Counts only --port and --device places. A site file is not counted here.
            if (c.verb.reach() == CtlReach::OnePlace && c.o.places.size() > 1)
                return conflict({UsageText::OnePlaceOnly, {c.verb.name()}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // Uses the parser's outputsGiven, not the stored outputs, to tell whether --outputs
            // was written.
            if (c.outputsGiven && !c.verb.takes("--outputs")) return conflict(c.onlyWith("--outputs"));
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.seconds > 0 && !c.verb.takes("--seconds")) return conflict(c.onlyWith("--seconds"));
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.allSettings && c.verb.reach() != CtlReach::EveryPort)
                return conflict({UsageText::OnlyWith, {"--all-settings", usageAlternatives(searchingVerbs())}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.allSettings && c.o.lineIndex)
                return conflict(UsageText::AllSettingsAndLine);
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.id && c.verb.reach() == CtlReach::EveryPort)
                return conflict({UsageText::IdNotWithSearch, {c.verb.name()}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.verb.reach() != CtlReach::EveryPort) return std::nullopt;
            for (const CtlPlace& place : c.o.places)
                if (!place.id.empty())
                    return conflict({UsageText::PlaceIdNotWithSurvey,
                                     {place.comNo > 0 ? "--port" : "--device", c.verb.name()}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.idRange && !c.verb.takes("--ids")) return conflict(c.onlyWith("--ids"));
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // The verb is checked first, then whether --ids is there, so "--write-site" on a verb
            // without it reports the verb.
            if (!c.o.writeSite.empty() && !c.verb.takes("--write-site")) return conflict(c.onlyWith("--write-site"));
            if (!c.o.writeSite.empty() && !c.o.idRange) return conflict({UsageText::OnlyWith, {"--write-site", "--ids"}});
            if (c.o.force && c.o.writeSite.empty()) return conflict({UsageText::OnlyWith, {"--force", "--write-site"}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (c.o.maxRecords > 0 && !c.verb.takes("--max")) return conflict(c.onlyWith("--max"));
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            if (!c.o.exportFile.empty() && !c.verb.takes("--export")) return conflict(c.onlyWith("--export"));
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // --from, --to, --serial and --place narrow an export.
            const CtlOptions& o = c.o;
            // --place narrows an export only without --site. With --site it names places of the
            // site.
            const bool placeNarrows = !o.placeFilter.empty() && !c.site();
            // Stays silent when --export is given or when nothing that narrows an export is given.
            if (!o.exportFile.empty() || (o.fromDate.empty() && o.toDate.empty() && o.serialFilter.empty() && !placeNarrows))
                return std::nullopt;
            std::vector<std::string> exports;
            // --place also chooses among the places of --site.
            if (o.fromDate.empty() && o.toDate.empty() && o.serialFilter.empty()) exports.emplace_back("--site");
            for (const std::string& name : verbsTaking("--export")) exports.push_back(name + " --export");
            return conflict({UsageText::NarrowsExport,
                             {!o.fromDate.empty()       ? "--from"
                              : !o.toDate.empty()       ? "--to"
                              : !o.serialFilter.empty() ? "--serial"
                                                        : "--place",
                              usageAlternatives(exports)}});
        },
        [](const Combination& c) -> std::optional<UsageError> {
            const CtlOptions& o = c.o;
            // An export reads the journal, so choosing places, a line, an ID or a record count is
            // refused. The message names the first of these found.
            if (!o.exportFile.empty() && (c.place() || c.site() || o.lineIndex || o.id || o.maxRecords > 0))
                return conflict({UsageText::NotWithExport,
                                 {c.place()       ? c.placeOption()
                                  : c.site()      ? "--site"
                                  : o.lineIndex   ? "--line"
                                  : o.id          ? "--id"
                                                  : "--max"}});
            return std::nullopt;
        },
        [](const Combination& c) -> std::optional<UsageError> {
            // Both dates are fixed-width YYYY-MM-DD, so comparing the strings gives date order.
            // This is reported as a bad value, not a conflict.
            if (!c.o.fromDate.empty() && !c.o.toDate.empty() && c.o.fromDate > c.o.toDate)
                return UsageError{UsageProblem::BadValue, {UsageText::FromAfterTo, {c.o.fromDate, c.o.toDate}}};
            return std::nullopt;
        },
    };
    return rules;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& words) : words_(words) {}

    // One pass over the words sorts them into options, the verb and the verb's arguments. The
    // verb's own reader and the combination rules then run in that order.
    ParsedCommandLine run() {
        std::optional<std::string> verbWord;
        std::vector<std::string> arguments;
        bool optionsEnded = false;
        // The loop stops at the first error, so words after a bad option are neither read nor
        // reported.
        for (next_ = 0; next_ < words_.size() && ok();) {
            const std::string word = words_[next_++];
            // After "--", every word is the verb or an argument, even one that starts with "-".
            if (!optionsEnded && word == "--") {
                optionsEnded = true;
            } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
                option(word);
                // A bare --trace does not take the next word, so that word is remembered. It goes
                // on to become the verb or an argument, and withTraceHint may then point at it.
                if (word == "--trace" && next_ < words_.size()) afterBareTrace_ = words_[next_];
            } else if (!verbWord) {
                verbWord = word;
            } else {
                arguments.push_back(word);
            }
        }
        if (!ok()) return result_;

        CtlOptions& o = result_.options;
        // --help and --version end the parse here. No verb is needed and no combination rule runs.
        if (o.action != CtlOptions::Action::Run) return result_;
        if (!verbWord) return fail(UsageProblem::NoCommand, {UsageText::NoCommand, {verbList()}});
        o.verb = findVerb(*verbWord);
        if (!o.verb) {
            fail(UsageProblem::UnknownCommand, {UsageText::UnknownCommand, {quoted(*verbWord), verbList()}});
            return withTraceHint();
        }
        // The verb's reader writes its errors into the same result error, so ok() reflects them
        // afterwards.
        CommandWords reader(o.verb->name(), arguments, o, result_.error);
        o.arguments = o.verb->readArguments(reader);
        // The combination rules run only when the verb's own arguments read without error.
        if (ok()) {
            const Combination combination{o, *o.verb, outputsGiven_};
            for (const CombinationRule& rule : combinationRules()) {
                if (auto refused = rule(combination)) {
                    result_.error = *refused;
                    break;
                }
            }
        }
        return withTraceHint();
    }

private:
    // "--trace FILE" takes FILE for the command or one of its arguments: a
    // complaint about that word says how to give the file.
    ParsedCommandLine withTraceHint() {
        // The word is quoted as given in every language.
        if (!ok() && afterBareTrace_ && result_.error.text().find(quoted(*afterBareTrace_)) != std::string::npos)
            result_.error.message = {UsageText::WithTraceHint, {result_.error.message, *afterBareTrace_}};
        return result_;
    }

    bool ok() const { return result_.ok(); }

    // Like OptionValue::fail, this keeps the first error. It returns the result so callers can
    // return it directly.
    ParsedCommandLine fail(UsageProblem problem, UsageMessage message) {
        if (ok()) result_.error = {problem, std::move(message)};
        return result_;
    }

    void option(const std::string& word) {
        std::string name = word;
        std::optional<std::string> given;
        // Splits at "=" only for "--" names. So "-h=x" is looked up whole and reported as an
        // unknown option.
        if (const auto equals = word.find('='); equals != std::string::npos && word.rfind("--", 0) == 0) {
            name = word.substr(0, equals);
            given = word.substr(equals + 1);
        }
        const OptionRow* row = findOption(name);
        if (!row) {
            fail(UsageProblem::UnknownOption, {UsageText::UnknownOption, {quoted(word)}});
            return;
        }
        std::string value;
        switch (row->takes) {
        case Takes::Nothing:
            // A flag given a value, such as "--json=1", is a bad value rather than being ignored.
            if (given) fail(UsageProblem::BadValue, {UsageText::TakesNoValue, {name, quoted(*given)}});
            break;
        case Takes::Value:
            if (given) {
                value = *given;
            } else if (next_ < words_.size()) {
                // The next word is taken whatever it looks like. "--line --json" gives --line the
                // value "--json", which --line then refuses.
                value = words_[next_++];
            } else {
                fail(UsageProblem::MissingValue, {UsageText::MissingValue, {name, row->expected}});
                return;
            }
            break;
        case Takes::InlineOnly:
            // Only the "=" form carries a file: a separate word would be
            // taken for the command.
            result_.options.trace = true;
            // "--trace=" with nothing after it is refused. A bare --trace is the way to ask for
            // the default file.
            if (given && given->empty()) {
                fail(UsageProblem::BadValue, {UsageText::ExpectedGot, {name, row->expected, quoted("")}});
                return;
            }
            value = given.value_or("");
            break;
        }
        OptionValue reading(name, value, row->expected, result_.options, result_.error);
        row->read(reading);
        // Collected after each read, because each OptionValue lives for one option only.
        outputsGiven_ = outputsGiven_ || reading.outputsGiven;
    }

    static std::string verbList() {
        std::string list;
        for (const Verb* verb : ctlVerbs()) list += (list.empty() ? "" : ", ") + std::string(verb->name());
        return list;
    }

    const std::vector<std::string>& words_;
    std::size_t next_ = 0;
    std::optional<std::string> afterBareTrace_;   // the word after a --trace without "="
    bool outputsGiven_ = false;
    ParsedCommandLine result_;
};

// Lines of "  LEFT  TEXT" with LEFT in a column of its width and the text's
// further lines under its first.
std::string columns(const std::vector<HelpLine>& lines, std::size_t column) {
    std::string text;
    for (const HelpLine& line : lines) {
        std::string left = line.option;
        if (line.text.empty()) {
            text.append("  ").append(left).append("\n");
            continue;
        }
        // Pads the option out to the column, or adds two spaces when it is already that wide. With
        // column 18, "--write-site FILE" (17 characters) gets one space.
        left += left.size() < column ? std::string(column - left.size(), ' ') : "  ";
        std::string help = line.text;
        // Each further line is indented by the column plus the two leading spaces, so it lines up
        // under the first line of text.
        for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
            help.insert(at + 1, std::string(column + 2, ' '));
        text.append("  ").append(left).append(help).append("\n");
    }
    return text;
}

}  // namespace

// Each call builds a fresh Parser, so no state carries over between calls.
ParsedCommandLine parseCtlArguments(const std::vector<std::string>& words) { return Parser(words).run(); }

// Reads only --language, without the rest of the parse, so it can answer even when other words are
// wrong. The last valid language before "--" wins, invalid ones are skipped, and a final
// "--language" with no value is ignored.
std::optional<int> languageAsked(const std::vector<std::string>& words) {
    const std::string inlineForm = "--language=";
    std::optional<int> asked;
    for (std::size_t i = 0; i < words.size() && words[i] != "--"; ++i) {
        std::optional<int> language;
        if (words[i] == "--language" && i + 1 < words.size()) language = languageOf(words[++i]);
        else if (words[i].rfind(inlineForm, 0) == 0) language = languageOf(words[i].substr(inlineForm.size()));
        if (language) asked = language;
    }
    return asked;
}

std::string ctlHelpText() {
    // The verbs and the options from their tables, each in columns.
    std::vector<HelpLine> verbs;
    for (const Verb* verb : ctlVerbs())
        verbs.push_back({verb->name() + (verb->usage().empty() ? "" : " " + verb->usage()), verb->help()});
    std::vector<HelpLine> options;
    // Help lines are gathered in table order, including the help-only row. The verbs use column 28
    // and the options use column 18.
    for (const OptionRow& row : optionTable()) options.insert(options.end(), row.help.begin(), row.help.end());
    return "usage: qx530ctl [options] COMMAND [ARGUMENTS]\n"
           "\n"
           "commands:\n" +
           columns(verbs, 28) +
           "\n"
           "options:\n" +
           columns(options, 18) +
           "\n"
           "exit status: 0 success, 1 the controller did not answer or refused,\n"
           "             2 bad usage, 3 a port problem, a record journal that cannot be\n"
           "             written or a site file that cannot be read (the reason on\n"
           "             standard error)\n";
}
