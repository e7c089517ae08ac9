/*
 * Builds the user-facing texts in three languages for problems with the files that hold COM
 * numbers and network ports, and for edits of network-port lines. Each problem kind maps to a row
 * holding a pattern, optional advice and a stable JSON name. configFileProblemText fills the
 * pattern with the problem's facts, frames line problems with the file and line, and appends the
 * advice after the language's full stop. The edit texts pick one of several patterns by whether a
 * line was added or removed and whether anything changed. All substitution goes through filled,
 * which replaces marks in a single pass.
 */
#include "i18n/config_file_problems.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "i18n/failures.h"
#include "ports/com_numbering.h"

namespace {

// One text in English, simplified and traditional Chinese.
using Text = std::array<const char*, FailureLanguages>;

// Marks a row without advice. configFileProblemText tests the chosen column for null and then
// appends nothing.
constexpr Text NoText = {nullptr, nullptr, nullptr};

// What is wrong (a phrase, no final stop) and what to do (whole sentences;
// null when there is nothing to do that the phrase does not say). {path},
// {kept}, {com}, {url} and {why} stand for the facts of the problem, {system}
// for the system's words in brackets (nothing when it gave none), {first} and
// {last} for the range of COM numbers. aboutALine: the phrase is about one
// line of network-ports and goes into LineFrame.
struct ProblemRow {
    ConfigFileError error;
    const char* name;   // JSON; stable, scripts read it
    Text what;
    Text advice = NoText;
    // Set only on the rows about one line of the network-ports file. configFileProblemText then
    // wraps the phrase in LineFrame with the path, line number and line text.
    bool aboutALine = false;
};

// Shared advice for the rows where a file could not be written or moved aside.
const Text FolderWritable = {
    "Check that the configuration folder can be written and that the disk is not full.",
    "请确认配置文件夹可以写入，且磁盘未满。",
    "請確認設定資料夾可以寫入，且磁碟未滿。",
};

const Text ReadableFile = {
    "Check that it is a file this user may read.",
    "请确认它是当前用户可以读取的文件。",
    "請確認它是目前使用者可以讀取的檔案。",
};

const Text LineForm = {
    "Each line is a COM number and the port's URL: COM5 rfc2217://HOST:PORT.",
    "每行写一个串口号和端口的 URL，例如 COM5 rfc2217://HOST:PORT。",
    "每行寫一個串口號和連接埠的 URL，例如 COM5 rfc2217://HOST:PORT。",
};

// rowOf searches this table in order. An error missing from the table gets the first row, None, so
// an unknown value reads as "no problem" with the name "ok".
const ProblemRow Problems[] = {
    {ConfigFileError::None, "ok", {"no problem", "没有问题", "沒有問題"}},
    {ConfigFileError::ComNumbersDamaged, "com-numbers-damaged",
     {"{path} cannot be read as COM numbers; kept as {kept}, COM numbers start afresh",
      "{path} 无法读取为串口号；已另存为 {kept}，串口号重新分配",
      "{path} 無法讀取為串口號；已另存為 {kept}，串口號重新分配"},
     {"An adapter may now have another COM number: check which number each one has.",
      "转接器的串口号可能已改变：请检查每个转接器现在的串口号。",
      "轉接器的串口號可能已改變：請檢查每個轉接器現在的串口號。"}},
    {ConfigFileError::ComNumbersDamagedInPlace, "com-numbers-damaged-in-place",
     {"{path} cannot be read as COM numbers and could not be kept aside{system}; the COM numbers hold for "
      "this run only",
      "{path} 无法读取为串口号，也无法移到一旁{system}；串口号仅在本次运行中有效",
      "{path} 無法讀取為串口號，也無法移到一旁{system}；串口號僅在本次執行中有效"},
     FolderWritable},
    {ConfigFileError::ComNumbersUnreadable, "com-numbers-unreadable",
     {"{path} cannot be read{system}; COM numbers start afresh and hold for this run only",
      "{path} 无法读取{system}；串口号重新分配，仅在本次运行中有效",
      "{path} 無法讀取{system}；串口號重新分配，僅在本次執行中有效"},
     ReadableFile},
    {ConfigFileError::ComNumbersNotSaved, "com-numbers-not-saved",
     {"{path} cannot be written{system}; the COM numbers hold for this run only",
      "{path} 无法写入{system}；串口号仅在本次运行中有效",
      "{path} 無法寫入{system}；串口號僅在本次執行中有效"},
     FolderWritable},
    {ConfigFileError::NetworkPortsUnreadable, "network-ports-unreadable",
     {"{path} cannot be read{system}; no network port has a COM number",
      "{path} 无法读取{system}；网络端口都没有串口号",
      "{path} 無法讀取{system}；網路連接埠都沒有串口號"},
     ReadableFile},
    {ConfigFileError::NetworkPortsNotSaved, "network-ports-not-saved",
     {"{path} cannot be written{system}", "{path} 无法写入{system}", "{path} 無法寫入{system}"},
     FolderWritable},
    {ConfigFileError::NetworkPortsNotAFile, "network-ports-not-a-file",
     {"{path} is not a regular file{system}; it is neither read nor replaced, and no network port has a COM number",
      "{path} 不是普通文件{system}；不会读取或替换它，网络端口都没有串口号",
      "{path} 不是一般檔案{system}；不會讀取或取代它，網路連接埠都沒有串口號"},
     {"Keep a file there, or a symbolic link to a file.", "请在该处放置一个文件，或指向文件的符号链接。",
      "請在該處放置一個檔案，或指向檔案的符號連結。"}},
    {ConfigFileError::NoComNumber, "no-com-number",
     {"does not start with COM{first} .. COM{last}", "不是以 COM{first} .. COM{last} 开头",
      "不是以 COM{first} .. COM{last} 開頭"},
     LineForm, true},
    {ConfigFileError::NoUrl, "no-url",
     {"no URL after the COM number", "串口号后面没有 URL", "串口號後面沒有 URL"}, LineForm, true},
    {ConfigFileError::ExtraWords, "extra-words",
     {"more than a COM number and a URL", "除了串口号和 URL 还有其他内容", "除了串口號和 URL 還有其他內容"},
     LineForm, true},
    {ConfigFileError::BadUrl, "bad-url", {"{url}: {why}", "{url}：{why}", "{url}：{why}"}, NoText, true},
    {ConfigFileError::ComNumberTwice, "com-number-twice",
     {"COM{com} is given an earlier line", "COM{com} 已在前面的行中指定", "COM{com} 已在前面的行中指定"},
     {"Keep one line for each COM number.", "每个串口号只保留一行。", "每個串口號只保留一行。"}, true},
};

// A line's problem: the file, the line and what is done with it around the phrase.
const Text LineFrame = {
    "{path} line {lineNo} ({line}): {what}; left out",
    "{path} 第 {lineNo} 行（{line}）：{what}；已略过",
    "{path} 第 {lineNo} 行（{line}）：{what}；已略過",
};

// Here {what} is a whole problem text, advice included, as built by configFileProblemText.
const Text NotChanged = {"COM{com} not changed: {what}", "COM{com} 未更改：{what}", "COM{com} 未更改：{what}"};

// An edit that was made or had nothing to change, with the line it is
// about; {was} is WasUrl, NewLine or nothing.
const Text AddedPort = {"COM{com} = {url}, line {lineNo} of {path}{was}", "COM{com} = {url}，{path} 第 {lineNo} 行{was}",
                        "COM{com} = {url}，{path} 第 {lineNo} 行{was}"};
// Used when adding found a line that already gives this URL, so no {was} part is needed.
const Text AlreadySo = {"COM{com} = {url}, line {lineNo} of {path} (already so; nothing changed)",
                        "COM{com} = {url}，{path} 第 {lineNo} 行（本来就是这样，未做更改）",
                        "COM{com} = {url}，{path} 第 {lineNo} 行（本來就是這樣，未做更改）"};
const Text RemovedPort = {"line {lineNo} of {path} removed (was COM{com} {was}); COM{com} is no longer a network port",
                          "已删除 {path} 第 {lineNo} 行（原为 COM{com} {was}）；COM{com} 不再是网络端口",
                          "已刪除 {path} 第 {lineNo} 行（原為 COM{com} {was}）；COM{com} 不再是網路連接埠"};
// Used for a removal when a URL for the COM number is still in force. {now} and {nowLineNo} name
// that URL and the line it comes from.
const Text RemovedNowLater = {"line {lineNo} of {path} removed (was COM{com} {was}); COM{com} = {now} now, from line {nowLineNo}",
                              "已删除 {path} 第 {lineNo} 行（原为 COM{com} {was}）；现在 COM{com} = {now}，来自第 {nowLineNo} 行",
                              "已刪除 {path} 第 {lineNo} 行（原為 COM{com} {was}）；現在 COM{com} = {now}，來自第 {nowLineNo} 行"};
const Text NoLineToRemove = {"COM{com} has no line in {path}; nothing changed", "{path} 中没有 COM{com} 这一行；未做更改",
                             "{path} 中沒有 COM{com} 這一行；未做更改"};
// WasUrl is filled on its own before it is placed into AddedPort, so the earlier URL inside it is
// never read as a mark there.
const Text WasUrl = {" (was {url})", "（原为 {url}）", "（原為 {url}）"};
const Text NewLine = {" (a new line)", "（新增的行）", "（新增的行）"};

// Pairs a URL problem with its stable JSON name and its words. The words fill {why} in the bad-url
// row.
struct UrlRow {
    UrlProblem problem;
    const char* name;   // JSON; stable, scripts read it
    Text words;
};

// Searched the same way as Problems: a problem absent from this table falls back to the None row.
const UrlRow UrlProblems[] = {
    {UrlProblem::None, "ok", {"a URL of a network port", "网络端口的 URL", "網路連接埠的 URL"}},
    {UrlProblem::UnknownScheme, "unknown-scheme",
     {"not rfc2217://HOST:PORT or socket://HOST:PORT", "不是 rfc2217://HOST:PORT 或 socket://HOST:PORT 格式",
      "不是 rfc2217://HOST:PORT 或 socket://HOST:PORT 格式"}},
    {UrlProblem::NoClosingBracket, "no-closing-bracket",
     {"an IPv6 address without its closing ]", "IPv6 地址缺少结尾的 ]", "IPv6 位址缺少結尾的 ]"}},
    {UrlProblem::NotIpv6InBrackets, "not-ipv6-in-brackets",
     {"only an IPv6 address goes in brackets", "方括号中只能写 IPv6 地址", "方括號中只能寫 IPv6 位址"}},
    {UrlProblem::NoPortAfterHost, "no-port-after-host",
     {"no :PORT after the host", "主机后面缺少 :PORT", "主機後面缺少 :PORT"}},
    {UrlProblem::Ipv6WithoutBrackets, "ipv6-without-brackets",
     {"an IPv6 address must be written in brackets", "IPv6 地址必须写在方括号中", "IPv6 位址必須寫在方括號中"}},
    {UrlProblem::NoHost, "no-host", {"no host", "缺少主机名称或地址", "缺少主機名稱或位址"}},
    {UrlProblem::BadHost, "bad-host",
     {"not a host name or address", "不是有效的主机名称或地址", "不是有效的主機名稱或位址"}},
    {UrlProblem::NoPortNumber, "no-port-number", {"no port number", "缺少端口号", "缺少連接埠號碼"}},
    {UrlProblem::BadPortNumber, "bad-port-number",
     {"the port must be a number from 1 to 65535", "端口必须是 1 到 65535 之间的数字",
      "連接埠必須是 1 到 65535 之間的數字"}},
    {UrlProblem::HostTooLong, "host-too-long",
     {"a host name has at most 253 characters, at most 63 between two dots",
      "主机名称最多 253 个字符，两个点之间最多 63 个字符", "主機名稱最多 253 個字元，兩個點之間最多 63 個字元"}},
};

// The punctuation of each language: around the system's words, between what
// is wrong and what to do.
struct Marks {
    const char* open;
    const char* close;
    const char* stop;
};
// English puts a space before the bracket and after the stop. The Chinese columns use full-width
// marks with no spaces.
constexpr Marks LanguageMarks[FailureLanguages] = {{" (", ")", ". "}, {"（", "）", "。"}, {"（", "）", "。"}};

// Any language outside 0..FailureLanguages-1, such as -1 or 3, falls back to column 0, which is
// English. This keeps every text lookup inside the arrays.
std::size_t column(int language) { return language >= 0 && language < FailureLanguages ? std::size_t(language) : 0; }

const ProblemRow& rowOf(ConfigFileError error) {
    for (const ProblemRow& row : Problems)
        if (row.error == error) return row;
    return Problems[0];
}

const UrlRow& urlRowOf(UrlProblem problem) {
    for (const UrlRow& row : UrlProblems)
        if (row.problem == problem) return row;
    return UrlProblems[0];
}

using Facts = std::initializer_list<std::pair<const char*, std::string>>;

// The pattern with each {name} of the facts replaced by its value, in one
// pass: what a value holds (a line as the user wrote it) is never read as a
// mark. A mark not among the facts stays as written.
std::string filled(const char* pattern, Facts facts) {
    // Scans the pattern once. At each '{' the facts are tried in order, and the first whose {name}
    // starts there is copied in. For example, "COM{com} not changed: {what}" with com "5" and what
    // "x{com}" gives "COM5 not changed: x{com}", because a copied value is not scanned again.
    std::string text;
    for (const char* at = pattern; *at;) {
        bool replaced = false;
        if (*at == '{') {
            for (const auto& [name, value] : facts) {
                const std::string mark = std::string(1, '{') + name + '}';
                if (std::string_view(at).substr(0, mark.size()) == mark) {
                    text += value;
                    at += mark.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An unmatched '{' is copied as a single character and the scan resumes right after it. So
        // {foo}, with no fact named foo, comes out unchanged.
        if (!replaced) text += *at++;
    }
    return text;
}

}  // namespace

// Both name lookups return a pointer into a static table, valid for the whole run. A value the
// tables lack yields "ok".
const char* configFileErrorName(ConfigFileError error) { return rowOf(error).name; }

const char* urlProblemName(UrlProblem problem) { return urlRowOf(problem).name; }

// Returns a copy of the words in the chosen language. An unknown problem gets the None row's
// words.
std::string urlProblemText(UrlProblem problem, int language) { return urlRowOf(problem).words[column(language)]; }

std::string configFileProblemText(const ConfigFileProblem& problem, int language) {
    const std::size_t c = column(language);
    const Marks& marks = LanguageMarks[c];
    const ProblemRow& row = rowOf(problem.error);
    // The system's words are bracketed in the language's marks only when present. In English,
    // "denied" becomes " (denied)", and empty text leaves {system} empty.
    const std::string system = problem.systemText.empty() ? std::string() : marks.open + problem.systemText + marks.close;
    std::string text = filled(row.what[c], {{"path", problem.path},
                                            {"kept", problem.keptAs},
                                            {"com", std::to_string(problem.comNo)},
                                            {"url", problem.url},
                                            {"why", urlProblemText(problem.urlProblem, language)},
                                            {"system", system},
                                            {"first", std::to_string(FirstComNumber)},
                                            {"last", std::to_string(LastComNumber)}});
    if (row.aboutALine)
        text = filled(LineFrame[c], {{"path", problem.path},
                                     {"lineNo", std::to_string(problem.lineNo)},
                                     {"line", problem.line},
                                     {"what", text}});
    // Advice is joined to the text with the language's stop, because the phrases end without one.
    if (row.advice[c]) text += marks.stop + std::string(row.advice[c]);
    return text;
}

std::string networkPortEditedText(const NetworkPortEdited& edit, int language) {
    const std::size_t c = column(language);
    const std::string com = std::to_string(edit.comNo);
    const std::string lineNo = std::to_string(edit.lineNo);
    // When adding, an unchanged line gives AlreadySo. Otherwise AddedPort is used, with {was}
    // built from NewLine when there was no earlier URL and from WasUrl when there was one.
    if (edit.adding) {
        if (!edit.changed) return filled(AlreadySo[c], {{"com", com}, {"url", edit.url}, {"lineNo", lineNo}, {"path", edit.file}});
        const std::string was = edit.earlierUrl.empty() ? std::string(NewLine[c]) : filled(WasUrl[c], {{"url", edit.earlierUrl}});
        return filled(AddedPort[c], {{"com", com}, {"url", edit.url}, {"lineNo", lineNo}, {"path", edit.file}, {"was", was}});
    }
    // A removal with no change means the COM number had no line. Otherwise nowUrl decides the
    // pattern: RemovedNowLater when a URL for the COM number is still in force, RemovedPort when
    // none is.
    if (!edit.changed) return filled(NoLineToRemove[c], {{"com", com}, {"path", edit.file}});
    return filled(edit.nowUrl.empty() ? RemovedPort[c] : RemovedNowLater[c],
                  {{"com", com}, {"was", edit.earlierUrl}, {"lineNo", lineNo}, {"path", edit.file}, {"now", edit.nowUrl},
                   {"nowLineNo", std::to_string(edit.nowLineNo)}});
}

// Places the problem's full text, advice included, after the COM number, as in "COM5 not changed:
// " followed by the problem text.
std::string networkPortNotChangedText(int comNo, const ConfigFileProblem& problem, int language) {
    return filled(NotChanged[column(language)],
                  {{"com", std::to_string(comNo)}, {"what", configFileProblemText(problem, language)}});
}
