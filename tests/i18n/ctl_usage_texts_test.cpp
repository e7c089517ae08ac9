// qx530ctl's usage errors in the three languages: every text takes all the
// values it is given in every language, the Chinese ones hold no English but
// the names and literal forms that stay as they are, and a message's fillers
// are put into the same language as the message.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "i18n/config_file_problems.h"
#include "i18n/ctl_usage_texts.h"

namespace {

// How many values each text takes.
struct Takes {
    UsageText text;
    int values;
};

const Takes Texts[] = {
    {UsageText::TryHelp, 0},            {UsageText::ListMore, 2},           {UsageText::Or, 2},
    {UsageText::NoCommand, 1},          {UsageText::UnknownCommand, 2},     {UsageText::UnknownOption, 1},
    {UsageText::TakesNoValue, 2},       {UsageText::MissingValue, 2},       {UsageText::ExpectedGot, 3},
    {UsageText::BadNetworkPort, 3},     {UsageText::GivenTwice, 1},         {UsageText::WithTraceHint, 2},
    {UsageText::UnexpectedArgument, 2}, {UsageText::TakesNoArgument, 2},    {UsageText::MissingArgument, 2},
    {UsageText::Characters, 1},         {UsageText::GotWhy, 2},             {UsageText::NotWithSearch, 4},
    {UsageText::NotWithNoPort, 2},      {UsageText::OnePlaceOnly, 1},       {UsageText::OnlyWith, 2},
    {UsageText::AllSettingsAndLine, 0}, {UsageText::IdNotWithSearch, 1},    {UsageText::NarrowsExport, 2},
    {UsageText::NotWithExport, 1},      {UsageText::FromAfterTo, 2},        {UsageText::ExpectPort, 2},
    {UsageText::ExpectDevice, 0},       {UsageText::ExpectLine, 1},         {UsageText::ExpectId, 0},
    {UsageText::ExpectOutputs, 0},      {UsageText::ExpectSeconds, 0},      {UsageText::ExpectMax, 0},
    {UsageText::ExpectExportFile, 0},   {UsageText::ExpectDate, 0},         {UsageText::ExpectSerial, 0},
    {UsageText::ExpectPlace, 0},        {UsageText::ExpectTraceFile, 0},    {UsageText::ExpectLanguage, 0},
    {UsageText::ExpectAlarmKind, 1},    {UsageText::ExpectCardId, 1},       {UsageText::ExpectNewLine, 1},
    {UsageText::ExpectPortsEdit, 0},    {UsageText::ExpectComNumber, 2},    {UsageText::ExpectNetworkUrl, 0},
    {UsageText::ExpectCommandText, 1},  {UsageText::ExpectDateTime, 0},     {UsageText::ExpectRunsExport, 0},
    {UsageText::BadPlaceId, 2},         {UsageText::PlaceIdNotWithSurvey, 2}, {UsageText::ExpectIdRange, 0},
    {UsageText::ExpectSiteFile, 0},     {UsageText::NotWithSite, 1},
};

// The runs of Latin letters in a text.
std::vector<std::string> latinWords(const std::string& text) {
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
}

// What stays as it is in every language: the options, the commands and the
// forms a value is written in.
const std::set<std::string>& unchangedWords() {
    static const std::set<std::string> words = [] {
        const char* const forms[] = {"qx530ctl --help", "--port N", "--device PATH", "--all-settings", "--line",
                                     "--id", "--trace=", "--place", "COM", "--from", "--to", "--export FILE",
                                     "records", "runs", "add COMn URL", "remove COMn", "rfc2217://HOST:PORT",
                                     "socket://HOST:PORT", "@LINE", "YYYY-MM-DD HH:MM:SS", "DO1", ".csv",
                                     ".jsonl", "en", "gb", "big5", "KIND", "TEXT", "ID", "@id=XX", "--ids",
                                     "01-99", "01,02,A1", "--site"};
        std::set<std::string> all;
        for (const char* form : forms)
            for (const std::string& word : latinWords(form)) all.insert(word);
        return all;
    }();
    return words;
}

// "<i>": the i-th value, where a text shows it. Appended, not concatenated:
// GCC 12 warns of an overlap that cannot be in "<" + std::to_string(i).
std::string filler(int i) {
    std::string value = "<";
    value += std::to_string(i);
    value += '>';
    return value;
}

std::vector<UsageMessage> fillers(int count) {
    std::vector<UsageMessage> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) values.emplace_back(filler(i));
    return values;
}

}  // namespace

TEST(CtlUsageTexts, EveryTextTakesItsValuesInEveryLanguage) {
    for (const Takes& t : Texts) {
        const UsageMessage message(t.text, fillers(4));
        const std::string english = usageText(message, 0);
        SCOPED_TRACE(english);
        EXPECT_FALSE(english.empty());
        for (int language : {0, 1, 2}) {
            const std::string text = usageText(message, language);
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
            for (int i = 1; i <= 4; ++i) {
                const std::string value = filler(i);
                EXPECT_EQ(text.find(value) != std::string::npos, i <= t.values) << language << ": " << text;
            }
            if (language == 0) continue;
            EXPECT_NE(text, english);
            for (const std::string& word : latinWords(text))
                EXPECT_TRUE(unchangedWords().count(word)) << "\"" << word << "\" left in " << language << ": " << text;
        }
        // Any other number reads as English.
        EXPECT_EQ(usageText(message, 7), english);
    }
    // Every text of the table is above, the lists and the URL's problem
    // being made of others.
    for (int text = static_cast<int>(UsageText::TryHelp); text <= static_cast<int>(UsageText::ExpectRunsExport);
         ++text) {
        bool listed = false;
        for (const Takes& t : Texts) listed = listed || static_cast<int>(t.text) == text;
        EXPECT_TRUE(listed) << "text " << text << " has no row above";
    }
}

TEST(CtlUsageTexts, FillersSpeakTheLanguageOfTheirMessage) {
    const UsageMessage badDate(UsageText::ExpectedGot, {"--to", UsageText::ExpectDate, "\"2026-02-30\""});
    EXPECT_EQ(usageText(badDate, 0), "--to: expected a date as YYYY-MM-DD, got \"2026-02-30\"");
    EXPECT_EQ(usageText(badDate, 1), "--to：应为 YYYY-MM-DD 格式的日期，却给出了 \"2026-02-30\"");
    EXPECT_EQ(usageText(badDate, 2), "--to：應為 YYYY-MM-DD 格式的日期，卻給出了 \"2026-02-30\"");

    const UsageMessage url(UsageText::BadNetworkPort,
                           {"--device", "\"socket://host\"", UsageMessage(UrlProblem::NoPortAfterHost)});
    for (int language : {0, 1, 2})
        EXPECT_NE(usageText(url, language).find(urlProblemText(UrlProblem::NoPortAfterHost, language)),
                  std::string::npos)
            << usageText(url, language);

    const UsageMessage onlyWith(UsageText::OnlyWith, {"--seconds", usageAlternatives({"watch", "auto-test"})});
    EXPECT_EQ(usageText(onlyWith, 0), "--seconds: only with watch or auto-test");
    EXPECT_EQ(usageText(onlyWith, 1), "--seconds：只能与 watch 或 auto-test 同用");
    EXPECT_EQ(usageText(usageAlternatives({"a", "b", "c", "d"}), 0), "a, b, c or d");
    EXPECT_EQ(usageText(usageAlternatives({"a", "b", "c"}), 2), "a、b 或 c");
    EXPECT_EQ(usageText(usageAlternatives({"scan"}), 1), "scan");
}
