// The words of the configuration files' problems: every kind named and worded
// in every language, the facts in their place and the system's words as given.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "i18n/config_file_problems.h"
#include "i18n/failures.h"
#include "ports/com_numbering.h"

namespace {

bool hasHan(const std::string& text) {
    // UTF-8 lead bytes E4..E9 start the CJK unified ideographs U+4E00..U+9FFF.
    for (unsigned char c : text)
        if (c >= 0xE4 && c <= 0xE9) return true;
    return false;
}

// The ASCII words of a Chinese text, once the facts are taken out, are only
// the names a person writes as they are: COM, URL, HOST, PORT, the schemes.
std::string englishWordIn(std::string text, const std::set<std::string>& facts) {
    for (const std::string& fact : facts)
        for (std::size_t at = text.find(fact); !fact.empty() && at != std::string::npos; at = text.find(fact))
            text.erase(at, fact.size());
    const std::set<std::string> names = {"COM", "URL", "HOST", "PORT", "rfc", "socket", "IPv"};
    std::string word;
    for (const char c : text + ' ') {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            word += c;
            continue;
        }
        if (!word.empty() && !names.count(word)) return word;
        word.clear();
    }
    return {};
}

// A problem with every fact given, whatever its kind uses.
ConfigFileProblem everyFact(ConfigFileError error) {
    ConfigFileProblem p;
    p.error = error;
    p.path = "/cfg/network-ports";
    p.keptAs = "/cfg/com-numbers.bad";
    p.lineNo = 7;
    p.line = "COM3 rfc2217://server";
    p.comNo = 3;
    p.url = "rfc2217://server";
    p.urlProblem = UrlProblem::NoPortAfterHost;
    p.systemText = "Permission denied";
    return p;
}

bool isName(const std::string& name) {
    return !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

}  // namespace

// A kind without a row of its own would borrow the first row's name and
// words; the names are what scripts read, so each is its own.
TEST(ConfigFileProblems, EveryKindHasANameAndWordsInEveryLanguage) {
    std::set<std::string> names = {configFileErrorName(ConfigFileError::None)};
    for (int e = int(ConfigFileError::None) + 1; e <= int(ConfigFileError::ComNumberTwice); ++e) {
        const ConfigFileProblem problem = everyFact(ConfigFileError(e));
        const std::string name = configFileErrorName(problem.error);
        SCOPED_TRACE(name);
        EXPECT_TRUE(isName(name));
        EXPECT_TRUE(names.insert(name).second);
        for (int language = 0; language < FailureLanguages; ++language) {
            const std::string text = configFileProblemText(problem, language);
            SCOPED_TRACE(text);
            EXPECT_NE(text.find("/cfg/"), std::string::npos);   // every problem names its file
            EXPECT_EQ(text.find('{'), std::string::npos);       // every mark filled
            if (language == 0) continue;
            EXPECT_TRUE(hasHan(text));
            EXPECT_EQ(englishWordIn(text, {problem.path, problem.keptAs, problem.line, problem.url,
                                           problem.systemText}),
                      "");
        }
    }
    std::set<std::string> urlNames = {urlProblemName(UrlProblem::None)};
    for (int u = int(UrlProblem::None) + 1; u <= int(UrlProblem::HostTooLong); ++u) {
        const std::string name = urlProblemName(UrlProblem(u));
        SCOPED_TRACE(name);
        EXPECT_TRUE(isName(name));
        EXPECT_TRUE(urlNames.insert(name).second);
        EXPECT_FALSE(urlProblemText(UrlProblem(u), 0).empty());
        for (int language = 1; language < FailureLanguages; ++language) {
            const std::string text = urlProblemText(UrlProblem(u), language);
            EXPECT_TRUE(hasHan(text)) << text;
            EXPECT_EQ(englishWordIn(text, {}), "") << text;
        }
    }
}

// The whole sentences: the file, the line as written, the system's words
// untouched, the COM range of the numbering, and what to do.
TEST(ConfigFileProblems, TheFactsInTheirPlace) {
    const std::string range = "COM" + std::to_string(FirstComNumber) + " .. COM" + std::to_string(LastComNumber);
    ConfigFileProblem noCom = everyFact(ConfigFileError::NoComNumber);
    noCom.line = "{path} {what}";   // the user's text is never read as a mark
    ConfigFileProblem notSaved = everyFact(ConfigFileError::ComNumbersNotSaved);
    notSaved.path = "/cfg/com-numbers";
    ConfigFileProblem quiet = notSaved;
    quiet.systemText.clear();
    const struct {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"a line in English", configFileProblemText(noCom, 0),
         "/cfg/network-ports line 7 ({path} {what}): does not start with " + range +
             "; left out. Each line is a COM number and the port's URL: COM5 rfc2217://HOST:PORT."},
        {"a bad URL in simplified Chinese", configFileProblemText(everyFact(ConfigFileError::BadUrl), 1),
         "/cfg/network-ports 第 7 行（COM3 rfc2217://server）：rfc2217://server：主机后面缺少 :PORT；已略过"},
        {"the system's words as given", configFileProblemText(notSaved, 2),
         "/cfg/com-numbers 無法寫入（Permission denied）；串口號僅在本次執行中有效。請確認設定資料夾可以寫入，且磁碟未滿。"},
        {"no system words, no brackets", configFileProblemText(quiet, 0),
         "/cfg/com-numbers cannot be written; the COM numbers hold for this run only. Check that the "
         "configuration folder can be written and that the disk is not full."},
        {"an edit not made", networkPortNotChangedText(5, everyFact(ConfigFileError::NetworkPortsUnreadable), 1),
         "COM5 未更改：/cfg/network-ports 无法读取（Permission denied）；网络端口都没有串口号。请确认它是当前用户可以读取的文件。"},
        {"an unknown language reads as English", urlProblemText(UrlProblem::BadPortNumber, 9),
         "the port must be a number from 1 to 65535"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

// What an edit of network-ports did, in each language: the facts (COM number,
// URLs, the file) as given, no English word in the Chinese.
TEST(ConfigFileProblems, EditsMadeOrNotNeeded) {
    const std::string file = "/cfg/network-ports", url = "rfc2217://server:7000", was = "socket://server:4001";
    const struct {
        const char* what;
        NetworkPortEdited edit;
        std::string english;
    } cases[] = {
        {"added", {true, true, 5, url, "", file, 3, "", 0}, "COM5 = " + url + ", line 3 of " + file + " (a new line)"},
        {"replaced", {true, true, 5, url, was, file, 2, "", 0},
         "COM5 = " + url + ", line 2 of " + file + " (was " + was + ")"},
        {"added as it was", {true, false, 5, url, url, file, 2, "", 0},
         "COM5 = " + url + ", line 2 of " + file + " (already so; nothing changed)"},
        {"removed", {false, true, 5, "", was, file, 2, "", 0},
         "line 2 of " + file + " removed (was COM5 " + was + "); COM5 is no longer a network port"},
        {"removed, a later line in force now", {false, true, 5, "", was, file, 2, url, 4},
         "line 2 of " + file + " removed (was COM5 " + was + "); COM5 = " + url + " now, from line 4"},
        {"nothing to remove", {false, false, 5, "", "", file, 0, "", 0}, "COM5 has no line in " + file + "; nothing changed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(networkPortEditedText(c.edit, 0), c.english) << c.what;
        for (int language : {1, 2}) {
            const std::string text = networkPortEditedText(c.edit, language);
            EXPECT_EQ(englishWordIn(text, {file, url, was}), "") << c.what << ": " << text;
            EXPECT_NE(text.find("COM5"), std::string::npos) << c.what << ": " << text;
            if (!c.edit.earlierUrl.empty()) {
                EXPECT_NE(text.find(c.edit.earlierUrl), std::string::npos) << c.what << ": " << text;
            }
        }
    }
    EXPECT_EQ(networkPortEditedText({false, true, 5, "", was, file, 2, url, 4}, 1),
              "已删除 " + file + " 第 2 行（原为 COM5 " + was + "）；现在 COM5 = " + url + "，来自第 4 行");
}
