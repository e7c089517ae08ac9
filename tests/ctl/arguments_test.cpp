// qx530ctl's command line: what each accepted form means, and every usage
// error naming the argument at fault and what it expects.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

#include "ctl/arguments.h"
#include "ctl/json_line.h"
#include "ctl/output.h"

namespace {

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

ParsedCommandLine parse(const std::string& line) { return parseCtlArguments(split(line)); }

// The verb's own arguments as it took them, in their canonical words: none
// when it took none.
std::vector<std::string> argumentWords(const ParsedCommandLine& parsed) {
    return parsed.options.arguments ? parsed.options.arguments->words() : std::vector<std::string>{};
}

using Words = std::vector<std::string>;

// A command line refused, and how.
struct Refused {
    const char* name;
    std::vector<std::string> words;
    UsageProblem problem;
    std::vector<const char*> mentions;   // all must appear in the English text
};

const std::vector<Refused>& refusedLines() {
    static const std::vector<Refused> cases = {
        {"nothing", {}, UsageProblem::NoCommand, {"no command", "scan"}},
        {"only options", {"--json", "--port", "3"}, UsageProblem::NoCommand, {"no command"}},
        {"unknown command", {"reboot"}, UsageProblem::UnknownCommand, {"\"reboot\"", "set-clock", "auto-test"}},
        {"unknown option", {"--baud", "9600", "scan"}, UsageProblem::UnknownOption, {"\"--baud\""}},
        {"alarm kind by name", {"alarm", "smoke"}, UsageProblem::BadValue, {"alarm", "\"smoke\"", "duress"}},
        {"alarm kind out of range", {"alarm", "7"}, UsageProblem::BadValue, {"alarm", "\"7\"", "0 to 6"}},
        {"alarm without kind", {"alarm"}, UsageProblem::MissingArgument, {"alarm", "KIND"}},
        {"line setting unknown", {"line-setting", "2400,n,8,1"}, UsageProblem::BadValue,
         {"line-setting", "\"2400,n,8,1\"", "115200,e,8,1"}},
        {"line setting index", {"line-setting", "12"}, UsageProblem::BadValue, {"line-setting", "\"12\""}},
        {"line setting missing", {"line-setting"}, UsageProblem::MissingArgument, {"line-setting", "missing"}},
        {"--line unknown", {"--line", "19200,o,8,1", "info"}, UsageProblem::BadValue, {"--line", "\"19200,o,8,1\""}},
        {"date of February 30", {"set-clock", "2024-02-30", "10:00:00"}, UsageProblem::BadValue,
         {"set-clock", "YYYY-MM-DD HH:MM:SS", "\"2024-02-30 10:00:00\""}},
        {"February 29 of a common year", {"set-clock", "2023-02-29 10:00:00"}, UsageProblem::BadValue, {"set-clock"}},
        {"hour 24", {"set-clock", "2024-01-01", "24:00:00"}, UsageProblem::BadValue, {"set-clock"}},
        {"date without time", {"set-clock", "2024-01-01"}, UsageProblem::BadValue, {"set-clock"}},
        {"time with a sign", {"set-clock", "2024-01-01", "+1:00:00"}, UsageProblem::BadValue, {"set-clock"}},
        {"three words of date", {"set-clock", "2024-01-01", "10:00:00", "x"}, UsageProblem::ExtraArgument,
         {"\"x\""}},
        {"--outputs of three", {"watch", "--outputs", "101"}, UsageProblem::BadValue, {"--outputs", "\"101\"", "1010"}},
        {"--outputs with a 2", {"watch", "--outputs=1021"}, UsageProblem::BadValue, {"--outputs", "\"1021\""}},
        {"--outputs without value", {"watch", "--outputs"}, UsageProblem::MissingValue, {"--outputs", "missing"}},
        {"--outputs with info", {"info", "--outputs", "1000"}, UsageProblem::Conflict, {"--outputs", "watch"}},
        {"--seconds zero", {"watch", "--seconds", "0"}, UsageProblem::BadValue, {"--seconds", "\"0\""}},
        {"--seconds with alarm", {"alarm", "1", "--seconds", "5"}, UsageProblem::Conflict, {"--seconds"}},
        {"--port 0", {"--port", "0", "info"}, UsageProblem::BadValue, {"--port", "\"0\"", "1 to 16"}},
        {"--port 17", {"--port=17", "info"}, UsageProblem::BadValue, {"--port", "\"17\"", "1 to 16"}},
        {"--port not a number", {"--port", "ttyS3", "info"}, UsageProblem::BadValue, {"--port", "\"ttyS3\""}},
        {"--port COM17", {"--port", "COM17", "info"}, UsageProblem::BadValue, {"--port", "\"COM17\"", "1 to 16"}},
        {"--port COM and a sign", {"--port", "COM+3", "info"}, UsageProblem::BadValue, {"--port", "\"COM+3\""}},
        {"a place's ID of one character", {"--port", "3@id=1", "info"}, UsageProblem::BadValue,
         {"--port", "\"3@id=1\"", "two printable characters"}},
        {"a place's ID of three characters", {"--port", "3@19200,e,8,1@id=012", "info"}, UsageProblem::BadValue,
         {"--port", "@id=012", "two printable characters"}},
        {"a place's ID before its line setting", {"--port", "3@id=02@5", "info"}, UsageProblem::BadValue,
         {"--port", "\"3@id=02@5\"", "at the end"}},
        {"a device's ID with a control character", {"--device", "/dev/ttyUSB0@id=0\x01", "info"},
         UsageProblem::BadValue, {"--device", "two printable characters"}},
        {"a device's ID not at its end", {"--device", "/dev/x@id=01/y", "info"}, UsageProblem::BadValue,
         {"--device", "\"/dev/x@id=01/y\""}},
        {"a place twice with one ID", {"--port", "3@id=01,3@2@id=01", "info"}, UsageProblem::Conflict,
         {"COM3", "twice"}},
        {"--port without value", {"info", "--port"}, UsageProblem::MissingValue, {"--port"}},
        {"--port of an empty item", {"--port", "1,,3", "info"}, UsageProblem::BadValue, {"--port", "\"\""}},
        {"--port with a line that is none", {"--port", "3@2400,n,8,1", "info"}, UsageProblem::BadValue,
         {"--port", "\"3@2400"}},
        {"a place twice", {"--port", "3,5", "--port", "3@7", "info"}, UsageProblem::Conflict, {"COM3", "twice"}},
        {"a device twice", {"--device", "/dev/ttyUSB0", "--device=/dev/ttyUSB0@5", "info"}, UsageProblem::Conflict,
         {"/dev/ttyUSB0", "twice"}},
        {"watch on two places", {"--port", "1,3", "watch"}, UsageProblem::Conflict, {"watch", "one place"}},
        {"auto-test on two places", {"--port", "1", "--device", "/dev/ttyUSB0", "auto-test"}, UsageProblem::Conflict,
         {"auto-test", "one place"}},
        {"--port with discover", {"--port", "3", "discover"}, UsageProblem::Conflict, {"--port", "discover"}},
        {"--id with discover", {"--id", "01", "discover"}, UsageProblem::Conflict, {"--id", "discover"}},
        {"--id with discover --ids", {"--id", "01", "discover", "--ids", "01-10"}, UsageProblem::Conflict,
         {"--id", "discover"}},
        {"a place's ID with discover --ids", {"--port", "3@id=01", "discover", "--ids", "01-10"},
         UsageProblem::Conflict, {"--port", "discover", "--ids"}},
        {"--ids without a value", {"discover", "--ids"}, UsageProblem::MissingValue, {"--ids", "01-99"}},
        {"--ids of 00", {"discover", "--ids", "00"}, UsageProblem::BadValue, {"--ids", "\"00\"", "never 00"}},
        {"--ids backwards", {"discover", "--ids=20-10"}, UsageProblem::BadValue, {"--ids", "\"20-10\""}},
        {"--ids not decimal", {"discover", "--ids", "0A-10"}, UsageProblem::BadValue, {"--ids", "\"0A-10\""}},
        {"--ids with info", {"--ids", "01-10", "info"}, UsageProblem::Conflict, {"--ids", "discover"}},
        {"--ids with --site", {"--site", "s.toml", "discover", "--ids", "01-10"}, UsageProblem::Conflict, {"--ids", "--site"}},
        {"--write-site without --ids", {"discover", "--write-site", "site.toml"}, UsageProblem::Conflict,
         {"--write-site", "--ids"}},
        {"--write-site with scan", {"scan", "--write-site", "site.toml"}, UsageProblem::Conflict,
         {"--write-site", "discover"}},
        {"--write-site empty", {"discover", "--ids", "01-10", "--write-site="}, UsageProblem::BadValue,
         {"--write-site", "\"\""}},
        {"--force without --write-site", {"discover", "--ids", "01-10", "--force"}, UsageProblem::Conflict,
         {"--force", "--write-site"}},
        {"--id of three", {"--id", "012", "info"}, UsageProblem::BadValue, {"--id", "\"012\"", "two characters"}},
        {"--id with scan", {"--id", "01", "scan"}, UsageProblem::Conflict, {"--id", "scan"}},
        {"--port with scan", {"--port", "3", "scan"}, UsageProblem::Conflict, {"--port", "scan"}},
        {"--device with scan", {"scan", "--device", "/dev/ttyS0"}, UsageProblem::Conflict, {"--device", "scan"}},
        {"--device URL without port", {"info", "--device", "rfc2217://127.0.0.1"}, UsageProblem::BadValue,
         {"--device", "\"rfc2217://127.0.0.1\"", "no :PORT after the host"}},
        {"--device URL of another scheme", {"info", "--device=telnet://host:23"}, UsageProblem::BadValue,
         {"--device", "rfc2217://HOST:PORT or socket://HOST:PORT"}},
        {"--line with ports", {"ports", "--line", "5"}, UsageProblem::Conflict, {"--line", "ports"}},
        {"--id with ports", {"ports", "--id", "01"}, UsageProblem::Conflict, {"--id", "ports"}},
        {"ports with an unknown word", {"ports", "COM3"}, UsageProblem::BadValue, {"ports", "\"COM3\"", "add COMn URL"}},
        {"ports add without COM", {"ports", "add"}, UsageProblem::MissingArgument, {"ports", "COM1 to COM16"}},
        {"ports add without URL", {"ports", "add", "COM5"}, UsageProblem::MissingArgument, {"ports", "URL"}},
        {"ports add COM0", {"ports", "add", "COM0", "rfc2217://127.0.0.1:7000"}, UsageProblem::BadValue,
         {"ports", "\"COM0\"", "COM1 to COM16"}},
        {"ports add COM17", {"ports", "add", "COM17", "rfc2217://127.0.0.1:7000"}, UsageProblem::BadValue, {"\"COM17\""}},
        {"ports add COM05", {"ports", "add", "COM05", "rfc2217://127.0.0.1:7000"}, UsageProblem::BadValue, {"\"COM05\""}},
        {"ports add a bare number", {"ports", "add", "5", "rfc2217://127.0.0.1:7000"}, UsageProblem::BadValue, {"\"5\""}},
        {"ports add a device path", {"ports", "add", "COM5", "/dev/ttyUSB0"}, UsageProblem::BadValue,
         {"ports", "\"/dev/ttyUSB0\"", "rfc2217://HOST:PORT"}},
        {"ports add URL without port", {"ports", "add", "COM5", "socket://127.0.0.1"}, UsageProblem::BadValue,
         {"\"socket://127.0.0.1\"", "no :PORT after the host"}},
        {"ports add URL port 0", {"ports", "add", "COM5", "rfc2217://127.0.0.1:0"}, UsageProblem::BadValue,
         {"1 to 65535"}},
        {"ports add with more", {"ports", "add", "COM5", "rfc2217://127.0.0.1:7000", "x"}, UsageProblem::ExtraArgument,
         {"ports", "\"x\""}},
        {"ports remove without COM", {"ports", "remove"}, UsageProblem::MissingArgument, {"ports", "COM1 to COM16"}},
        {"ports remove with a URL", {"ports", "remove", "COM5", "rfc2217://127.0.0.1:7000"},
         UsageProblem::ExtraArgument, {"ports", "rfc2217"}},
        {"ports add with --port", {"--port", "5", "ports", "add", "COM5", "socket://127.0.0.1:7000"},
         UsageProblem::Conflict, {"--port", "ports"}},
        {"--language fr", {"--language", "fr", "info"}, UsageProblem::BadValue, {"--language", "\"fr\"", "big5"}},
        {"--trace= empty", {"--trace=", "scan"}, UsageProblem::BadValue, {"--trace"}},
        {"--trace FILE before the command", {"--trace", "t.log", "scan"}, UsageProblem::UnknownCommand,
         {"\"t.log\"", "--trace=t.log"}},
        {"--trace FILE after the command", {"scan", "--trace", "/tmp/t.log"}, UsageProblem::ExtraArgument,
         {"\"/tmp/t.log\"", "--trace=/tmp/t.log"}},
        {"--json=yes", {"--json=yes", "scan"}, UsageProblem::BadValue, {"--json", "no value"}},
        {"--all-settings with info", {"--all-settings", "info"}, UsageProblem::Conflict, {"--all-settings", "scan"}},
        {"--all-settings with --line", {"--all-settings", "--line", "5", "scan"}, UsageProblem::Conflict,
         {"--all-settings", "--line"}},
        {"card ID of nine", {"card", "123456789"}, UsageProblem::BadValue, {"card", "\"123456789\"", "8"}},
        {"card without ID", {"card"}, UsageProblem::MissingArgument, {"card", "missing"}},
        {"send without text", {"send"}, UsageProblem::MissingArgument, {"send", "TEXT"}},
        {"send too long", {"send", std::string(254, 'A')}, UsageProblem::BadValue, {"send", "254 characters"}},
        {"scan with an argument", {"scan", "now"}, UsageProblem::ExtraArgument, {"scan", "\"now\""}},
        {"error wins over --help", {"--help", "--port", "99"}, UsageProblem::BadValue, {"--port"}},
        {"--max zero", {"records", "--max", "0"}, UsageProblem::BadValue, {"--max", "\"0\""}},
        {"--max with watch", {"watch", "--max", "3"}, UsageProblem::Conflict, {"--max", "records"}},
        {"--export of another kind", {"records", "--export", "out.xlsx"}, UsageProblem::BadValue,
         {"--export", "\"out.xlsx\"", ".csv or .jsonl"}},
        {"--export with info", {"info", "--export", "out.csv"}, UsageProblem::Conflict, {"--export", "records"}},
        {"--export with --port", {"--port", "3", "records", "--export", "out.csv"}, UsageProblem::Conflict,
         {"--port", "records --export", "--place"}},
        {"--export with --max", {"records", "--export", "out.csv", "--max", "2"}, UsageProblem::Conflict,
         {"--max", "records --export"}},
        {"--from without --export", {"records", "--from", "2026-12-01"}, UsageProblem::Conflict,
         {"--from", "records --export"}},
        {"--serial without --export", {"records", "--serial", "00012345"}, UsageProblem::Conflict, {"--serial"}},
        {"--to not a date", {"records", "--export", "a.csv", "--to", "2026-02-30"}, UsageProblem::BadValue,
         {"--to", "YYYY-MM-DD", "\"2026-02-30\""}},
        {"--from after --to", {"records", "--export", "a.csv", "--from", "2026-12-02", "--to", "2026-12-01"},
         UsageProblem::BadValue, {"--from", "after"}},
        {"--place empty", {"records", "--export", "a.csv", "--place="}, UsageProblem::BadValue, {"--place", "\"\""}},
        {"runs without --export", {"runs"}, UsageProblem::MissingArgument, {"runs", "--export FILE"}},
        // A site's places are all the places; --place chooses among them.
        {"--site empty", {"--site=", "info"}, UsageProblem::BadValue, {"--site", "\"\""}},
        {"--site without value", {"info", "--site"}, UsageProblem::MissingValue, {"--site", "site file"}},
        {"--site with --port", {"--site", "a.toml", "--port", "3", "info"}, UsageProblem::Conflict,
         {"--port", "--site", "--place"}},
        {"--site with --device", {"--device", "/dev/ttyUSB0", "--site", "a.toml", "set-clock"}, UsageProblem::Conflict,
         {"--device", "--site"}},
        {"--site with scan", {"--site", "a.toml", "scan"}, UsageProblem::Conflict, {"--site", "scan"}},
        {"--site with ports", {"--site", "a.toml", "ports"}, UsageProblem::Conflict, {"--site", "ports"}},
        {"--site with --export", {"--site", "a.toml", "records", "--export", "a.csv"}, UsageProblem::Conflict,
         {"--site", "records --export"}},
        {"--place alone", {"--place", "Main door", "info"}, UsageProblem::Conflict,
         {"--place", "--site", "records --export"}},
        {"--from with --site", {"--site", "a.toml", "--from", "2026-12-01", "records"}, UsageProblem::Conflict,
         {"--from", "records --export"}},
    };
    return cases;
}

}  // namespace

TEST(CtlArguments, UsageErrorsNameTheArgumentAndWhatIsExpected) {
    for (const Refused& c : refusedLines()) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCtlArguments(c.words);
        EXPECT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error.problem, c.problem) << parsed.error.text();
        for (const char* part : c.mentions) EXPECT_NE(parsed.error.text().find(part), std::string::npos) << parsed.error.text();
    }
}

// In either Chinese every usage error is the language's but for the words
// that stay as they are: the option and command names, the words as given
// and the forms a value is written in.
TEST(CtlArguments, UsageErrorsInChineseKeepOnlyNamesAndGivenWords) {
    const auto latinWords = [](const std::string& text) {
        std::vector<std::string> words;
        std::string word;
        for (const char c : text + ' ') {
            if (std::isalpha(static_cast<unsigned char>(c))) {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        return words;
    };
    std::set<std::string> unchanged;
    const auto keep = [&](const std::string& text) {
        for (const std::string& word : latinWords(text)) unchanged.insert(word);
    };
    for (const Verb* verb : ctlVerbs()) keep(verb->name());
    keep(lineSettingList());
    keep("--port N --device PATH --all-settings --line --id --ids --write-site --force @id=XX A1 --trace= --place "
         "COM --export FILE add COMn URL "
         "remove COMn rfc2217://HOST:PORT socket://HOST:PORT @LINE YYYY-MM-DD HH:MM:SS DO1 .csv .jsonl en gb big5 "
         "KIND TEXT ID off steal help fire gas forced duress --site NAME");
    for (const Refused& c : refusedLines()) {
        SCOPED_TRACE(c.name);
        const UsageError error = parseCtlArguments(c.words).error;
        std::set<std::string> allowed = unchanged;
        for (const std::string& word : c.words)
            for (const std::string& latin : latinWords(word)) allowed.insert(latin);
        for (int language : {1, 2}) {
            const std::string text = error.text(language);
            EXPECT_NE(text, error.text());
            for (const std::string& word : latinWords(text))
                EXPECT_TRUE(allowed.count(word)) << "\"" << word << "\" left in " << language << ": " << text;
        }
    }
}

TEST(CtlArguments, CommandsAndTheirArguments) {
    {
        const auto p = parse("alarm fire");
        ASSERT_TRUE(p.ok()) << p.error.text();
        EXPECT_EQ(p.options.verb, findVerb("alarm"));
        EXPECT_EQ(argumentWords(p), Words{"3"});
    }
    struct KindCase {
        const char* word;
        int kind;
    };
    for (const KindCase& c : {KindCase{"0", 0}, {"off", 0}, {"Steal", 1}, {"6", 6}, {"DURESS", 6}, {"forced", 5}}) {
        SCOPED_TRACE(c.word);
        const auto p = parseCtlArguments({"alarm", c.word});
        ASSERT_TRUE(p.ok()) << p.error.text();
        EXPECT_EQ(argumentWords(p), Words{std::to_string(c.kind)});
    }
    struct LineCase {
        const char* word;
        int index;
    };
    for (const LineCase& c : {LineCase{"0", 0}, {"11", 11}, {"38400,e,8,1", 7}, {"115200,N,8,1", 10}}) {
        SCOPED_TRACE(c.word);
        const auto p = parseCtlArguments({"line-setting", c.word});
        ASSERT_TRUE(p.ok()) << p.error.text();
        EXPECT_EQ(argumentWords(p), Words{std::to_string(c.index)});
    }

    // The date and time as one word, as two, or with a T; none: the PC clock.
    for (const auto& words : {std::vector<std::string>{"set-clock", "2024-02-29 23:59:58"},
                              {"set-clock", "2024-02-29", "23:59:58"},
                              {"set-clock", "2024-02-29T23:59:58"}}) {
        const auto p = parseCtlArguments(words);
        ASSERT_TRUE(p.ok()) << p.error.text();
        EXPECT_EQ(argumentWords(p), Words{"2024-02-29 23:59:58"});
    }
    EXPECT_EQ(argumentWords(parse("set-clock")), Words{});

    // A card ID and a console text go as given, an empty one too; "--" lets
    // a text start with a dash.
    EXPECT_EQ(argumentWords(parseCtlArguments({"card", "12AB"})), Words{"12AB"});
    EXPECT_EQ(argumentWords(parseCtlArguments({"card", ""})), Words{""});
    EXPECT_EQ(argumentWords(parseCtlArguments({"send", "--", "-x"})), Words{"-x"});
    EXPECT_EQ(argumentWords(parseCtlArguments({"send", "AB"})), Words{"AB"});

    const auto records = parse("records --export Site.CSV --from 2026-12-01 --to 2026-12-31 --serial 00012345 "
                               "--place COM3");
    ASSERT_TRUE(records.ok()) << records.error.text();
    EXPECT_EQ(records.options.exportFile, "Site.CSV");
    EXPECT_EQ(records.options.fromDate, "2026-12-01");
    EXPECT_EQ(records.options.toDate, "2026-12-31");
    EXPECT_EQ(records.options.serialFilter, "00012345");
    EXPECT_EQ(records.options.placeFilter, "COM3");
    EXPECT_EQ(parse("--port 1,3 records --max 5").options.maxRecords, 5);

    // --place names the site's places with --site, each one given kept as
    // written (a name may hold commas), for every verb that reaches places
    // and for discover.
    for (const char* verb : {"info", "set-clock", "watch", "records", "send", "discover"}) {
        SCOPED_TRACE(verb);
        const auto site = parseCtlArguments({"--site", "b.toml", "--place", "Main door,Car park B", "--place=Gate, east",
                                             verb, verb == std::string("send") ? "AB" : "--json"});
        ASSERT_TRUE(site.ok()) << site.error.text();
        EXPECT_EQ(site.options.siteFile, "b.toml");
        EXPECT_EQ(site.options.placeNames, (Words{"Main door,Car park B", "Gate, east"}));
        EXPECT_TRUE(site.options.places.empty());
    }

    const auto ports = parse("ports --json");
    ASSERT_TRUE(ports.ok()) << ports.error.text();
    EXPECT_EQ(ports.options.verb, findVerb("ports"));
    EXPECT_TRUE(ports.options.json);
    EXPECT_EQ(argumentWords(ports), Words{});   // the list

    // ports add/remove: the edit, the COM number in any case, the URL as written back.
    struct EditCase {
        const char* line;
        Words arguments;
    };
    const EditCase edits[] = {
        {"ports add COM5 rfc2217://127.0.0.1:7000", {"add", "COM5", "rfc2217://127.0.0.1:7000"}},
        {"ports add com16 socket://[::1]:4001 --json", {"add", "COM16", "socket://[::1]:4001"}},
        {"ports remove Com1", {"remove", "COM1"}},
    };
    for (const EditCase& c : edits) {
        SCOPED_TRACE(c.line);
        const auto p = parse(c.line);
        ASSERT_TRUE(p.ok()) << p.error.text();
        EXPECT_EQ(argumentWords(p), c.arguments);
    }
}

TEST(CtlArguments, OptionsBeforeOrAfterTheCommand) {
    const auto p = parse("--port 3 watch --outputs 1010 --seconds=5 --json --id 0A --line 38400,e,8,1 --language big5");
    ASSERT_TRUE(p.ok()) << p.error.text();
    EXPECT_EQ(p.options.verb, findVerb("watch"));
    ASSERT_EQ(p.options.places.size(), 1u);
    EXPECT_EQ(p.options.places[0].comNo, 3);
    EXPECT_FALSE(p.options.places[0].lineIndex.has_value());
    EXPECT_EQ(p.options.outputs, "1010");
    EXPECT_EQ(p.options.seconds, 5);
    EXPECT_TRUE(p.options.json);
    EXPECT_EQ(p.options.id, "0A");
    EXPECT_EQ(p.options.lineIndex, 7);
    EXPECT_EQ(p.options.language, 2);

    const auto device = parse("info --device=/dev/ttyUSB0 --trace");
    ASSERT_TRUE(device.ok()) << device.error.text();
    ASSERT_EQ(device.options.places.size(), 1u);
    EXPECT_EQ(device.options.places[0].device, "/dev/ttyUSB0");
    EXPECT_EQ(device.options.places[0].comNo, 0);
    EXPECT_TRUE(device.options.trace);
    EXPECT_EQ(device.options.traceFile, "");

    const auto traced = parse("scan --trace=/tmp/t.log --all-settings");
    ASSERT_TRUE(traced.ok()) << traced.error.text();
    EXPECT_EQ(traced.options.traceFile, "/tmp/t.log");
    EXPECT_TRUE(traced.options.allSettings);

    // Nothing given: the saved place, the stored language, no outputs.
    const auto plain = parse("info");
    EXPECT_TRUE(plain.options.places.empty());
    EXPECT_FALSE(plain.options.lineIndex.has_value());
    EXPECT_FALSE(plain.options.language.has_value());
    EXPECT_FALSE(plain.options.id.has_value());

    EXPECT_EQ(parse("--help").options.action, CtlOptions::Action::Help);
    EXPECT_EQ(parse("scan -h").options.action, CtlOptions::Action::Help);
    EXPECT_EQ(parse("--version --help").options.action, CtlOptions::Action::Version);
}

TEST(CtlArguments, SeveralPlacesEachWithOrWithoutALineSettingOfItsOwn) {
    struct Expected {
        int comNo;
        const char* device;
        int lineIndex;   // -1: none of its own
    };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<Expected> places;
    };
    const Case cases[] = {
        {"a list", {"--port", "1,3,5", "set-clock"}, {{1, "", -1}, {3, "", -1}, {5, "", -1}}},
        {"repeated", {"--port", "2", "--port=4", "info"}, {{2, "", -1}, {4, "", -1}}},
        {"a line text inside a list", {"--port", "1,3@38400,e,8,1,5", "info"}, {{1, "", -1}, {3, "", 7}, {5, "", -1}}},
        {"a line index inside a list", {"--port", "1@11,3", "info"}, {{1, "", 11}, {3, "", -1}}},
        {"ports and devices", {"--device", "/dev/ttyUSB1@9600,n,8,1", "--port", "2", "--device", "/dev/ttyUSB0", "info"},
         {{0, "/dev/ttyUSB1", 2}, {2, "", -1}, {0, "/dev/ttyUSB0", -1}}},
        {"network ports, one with a line setting of its own",
         {"--device", "rfc2217://127.0.0.1:7001@9600,n,8,1", "--device", "socket://[::1]:7002", "info"},
         {{0, "rfc2217://127.0.0.1:7001", 2}, {0, "socket://[::1]:7002", -1}}},
        {"an @ that is no line setting stays in the name", {"--device", "/dev/serial@x", "info"}, {{0, "/dev/serial@x", -1}}},
        {"COM numbers as place texts write them", {"--port", "COM3,com5@7", "info"}, {{3, "", -1}, {5, "", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCtlArguments(c.words);
        ASSERT_TRUE(parsed.ok()) << parsed.error.text();
        ASSERT_EQ(parsed.options.places.size(), c.places.size());
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            const CtlPlace& place = parsed.options.places[i];
            EXPECT_EQ(place.comNo, c.places[i].comNo);
            EXPECT_EQ(place.device, c.places[i].device);
            EXPECT_EQ(place.lineIndex.value_or(-1), c.places[i].lineIndex);
        }
    }
    // An ID of a place's own, after its line setting; in a list an ID may
    // hold a comma or an "@" of its own.
    struct IdCase {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::pair<std::string, std::string>> places;   // name and ID
    };
    const IdCase idCases[] = {
        {"a COM number with line and ID", {"--port", "COM3@19200,e,8,1@id=02", "info"}, {{"COM3", "02"}}},
        {"a list, IDs with a comma and an @",
         {"--port", "1@id=,,,3@38400,e,8,1@id=@5,4", "info"}, {{"COM1", ",,"}, {"COM3", "@5"}, {"COM4", ""}}},
        {"an ID ending in a comma before the next item", {"--port", "1@id=1,,2", "info"}, {{"COM1", "1,"}, {"COM2", ""}}},
        {"a device with an ID and no line", {"--device", "/dev/ttyUSB0@id=17", "info"}, {{"/dev/ttyUSB0", "17"}}},
        {"a network port with line and ID", {"--device", "rfc2217://127.0.0.1:7001@9600,n,8,1@id=A1", "info"},
         {{"rfc2217://127.0.0.1:7001", "A1"}}},
        {"--id beside a place's own", {"--port", "3@id=02,4", "--id", "09", "set-clock"}, {{"COM3", "02"}, {"COM4", ""}}},
        {"one port twice, by two IDs", {"--port", "3@id=01,3@id=02", "info"}, {{"COM3", "01"}, {"COM3", "02"}}},
    };
    for (const IdCase& c : idCases) {
        SCOPED_TRACE(c.name);
        const ParsedCommandLine parsed = parseCtlArguments(c.words);
        ASSERT_TRUE(parsed.ok()) << parsed.error.text();
        ASSERT_EQ(parsed.options.places.size(), c.places.size());
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(parsed.options.places[i].name(), c.places[i].first);
            EXPECT_EQ(parsed.options.places[i].id, c.places[i].second);
        }
    }
    EXPECT_EQ(parse("--port 3@id=02 --id 09 info").options.id, "09");   // kept for places without one

    const auto discover = parse("discover --line 5 --json");
    ASSERT_TRUE(discover.ok()) << discover.error.text();
    EXPECT_EQ(discover.options.verb, findVerb("discover"));
    EXPECT_EQ(discover.options.lineIndex, 5);

    // discover --ids: the IDs in order, each once; the places given are surveyed.
    const auto survey = parse("--port 3,5@7 --device /dev/ttyUSB0 discover --ids 01-03,A1,02 --write-site s.toml --force");
    ASSERT_TRUE(survey.ok()) << survey.error.text();
    EXPECT_EQ(survey.options.idRange, "01-03,A1,02");
    EXPECT_EQ(survey.options.surveyIds, (Words{"01", "02", "03", "A1"}));
    EXPECT_EQ(survey.options.places.size(), 3u);
    EXPECT_EQ(survey.options.writeSite, "s.toml");
    EXPECT_TRUE(survey.options.force);
}

// Text from files, devices and servers: on the terminal no control character
// but the line break acts, and every JSON line is valid UTF-8.
TEST(ShownText, ControlsMadeVisibleAndJsonAlwaysUtf8) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        std::string text;
        std::string terminal;
        std::string json;   // inside the quotes
    } cases[] = {
        {"an escape sequence", "COM5 \x1b[2J", "COM5 \xE2\x90\x9B[2J", "COM5 \\u001b[2J"},
        {"CR, BEL and NUL", std::string("a\rb\x07" "c\0d", 7), "a\xE2\x90\x8D" "b\xE2\x90\x87" "c\xE2\x90\x80" "d",
         "a\\rb\\u0007c\\u0000d"},
        {"the line break stays", "a\nb", "a\nb", "a\\nb"},
        {"DEL", "\x7f", "\xE2\x90\xA1", "\\u007f"},
        {"a C1 control (CSI) in UTF-8", "\xC2\x9B" "2J", replacement + "2J", "\\u009b2J"},
        {"bytes that are no UTF-8", "\xFF\xFE", replacement + replacement, "\\ufffd\\ufffd"},
        {"a cut-off sequence", "x\xE2\x90", "x" + replacement + replacement, "x\\ufffd\\ufffd"},
        {"an overlong /", "\xC0\xAF", replacement + replacement, "\\ufffd\\ufffd"},
        {"a surrogate", "\xED\xA0\x80", replacement + replacement + replacement, "\\ufffd\\ufffd\\ufffd"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement,
         "\\ufffd\\ufffd\\ufffd\\ufffd"},
        {"Chinese, pictures and four-byte characters stay", "串口 \xE2\x90\x83 \xF0\x9F\x98\x80",
         "串口 \xE2\x90\x83 \xF0\x9F\x98\x80", "串口 \xE2\x90\x83 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(terminalText(c.text), c.terminal);
        EXPECT_EQ(jsonString(c.text), "\"" + c.json + "\"");
    }
}

TEST(JsonLine, EscapesWhatWouldBreakTheLine) {
    JsonLine line;
    line.add("text", std::string("a\"b\\c\x03\r\n\t\x7f") + "\xE2\x90\x83").add("n", -5).add("ok", true);
    EXPECT_EQ(line.text(), "{\"text\":\"a\\\"b\\\\c\\u0003\\r\\n\\t\\u007f\xE2\x90\x83\",\"n\":-5,\"ok\":true}");
    EXPECT_EQ(JsonLine().text(), "{}");
}
