/*
 * Renders one site-file problem as a line for the person, and gives each error a stable name for
 * JSON. Rows holds a name and a three-language pattern per SiteFileError. The pattern is filled
 * with the detail, the reason a port is not one (from PlaceProblems or urlProblemText) and the
 * system's words in brackets. The result then goes into At when the problem has a line number, or
 * into Whole when it has none, with the file name in front. All substitution goes through filled,
 * a single left-to-right pass.
 */
#include "i18n/site_file_problems.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "i18n/config_file_problems.h"
#include "i18n/failures.h"

namespace {

// One text in English, simplified and traditional Chinese.
using Text = std::array<const char*, FailureLanguages>;

// {detail} stands for the key, name or text at fault, {why} for the reason a
// port is not one, {system} for the system's words.
struct Row {
    SiteFileError error;
    const char* name;   // JSON; stable, scripts read it
    // The pattern per language, with {detail}, {why} and {system} marks. A mark the pattern lacks
    // simply ignores that fact.
    Text what;
};

// rowOf takes the first row whose error matches. An error missing from this table falls back to
// Rows[0], so the None row must stay first.
const Row Rows[] = {
    {SiteFileError::None, "ok", {"no problem", "没有问题", "沒有問題"}},
    {SiteFileError::Unreadable, "unreadable",
     {"cannot be read{system}", "无法读取{system}", "無法讀取{system}"}},
    {SiteFileError::Syntax, "syntax",
     {"not TOML: {detail}", "不是有效的 TOML：{detail}", "不是有效的 TOML：{detail}"}},
    {SiteFileError::UnknownKey, "unknown-key",
     {"unknown key \"{detail}\"; a place has name, port, line, id and note",
      "未知的键“{detail}”；每个地点只有 name、port、line、id 和 note",
      "未知的鍵「{detail}」；每個地點只有 name、port、line、id 和 note"}},
    {SiteFileError::NotPlaceList, "not-place-list",
     {"\"place\" must be a list of [[place]] tables", "“place”必须是 [[place]] 表的列表",
      "「place」必須是 [[place]] 表的清單"}},
    {SiteFileError::MissingName, "missing-name",
     {"this place has no name", "此地点缺少 name（名称）", "此地點缺少 name（名稱）"}},
    {SiteFileError::MissingPort, "missing-port",
     {"this place has no port", "此地点缺少 port（端口）", "此地點缺少 port（連接埠）"}},
    {SiteFileError::NotText, "not-text",
     {"\"{detail}\" must be text in quotes", "“{detail}”必须是带引号的文字", "「{detail}」必須是帶引號的文字"}},
    {SiteFileError::EmptyName, "empty-name",
     {"the name is empty", "名称为空", "名稱為空"}},
    {SiteFileError::DuplicateName, "duplicate-name",
     {"the name \"{detail}\" is given to an earlier place too", "名称“{detail}”已用于前面的地点",
      "名稱「{detail}」已用於前面的地點"}},
    {SiteFileError::BadPort, "bad-port",
     {"\"{detail}\" is not a port: {why}; give a COM number (COM17), a serial device or "
      "rfc2217://HOST:PORT or socket://HOST:PORT",
      "“{detail}”不是端口：{why}；请写串口号（COM17）、串口设备，或 rfc2217://HOST:PORT、socket://HOST:PORT",
      "「{detail}」不是連接埠：{why}；請寫串口號（COM17）、序列裝置，或 rfc2217://HOST:PORT、socket://HOST:PORT"}},
    {SiteFileError::BadLineSetting, "bad-line-setting",
     {"\"{detail}\" is not a line setting; give one such as 19200,e,8,1 or its index 0 to 11",
      "“{detail}”不是通讯设置；请写例如 19200,e,8,1，或其编号 0 到 11",
      "「{detail}」不是通訊設定；請寫例如 19200,e,8,1，或其編號 0 到 11"}},
    {SiteFileError::BadId, "bad-id",
     {"\"{detail}\" is not a controller ID: two printable ASCII characters, such as 01",
      "“{detail}”不是控制器 ID：应为两个可打印的 ASCII 字符，例如 01",
      "「{detail}」不是控制器 ID：應為兩個可列印的 ASCII 字元，例如 01"}},
    {SiteFileError::DuplicatePlace, "duplicate-place",
     {"the same port and ID as the place \"{detail}\"", "与地点“{detail}”的端口和 ID 相同",
      "與地點「{detail}」的連接埠和 ID 相同"}},
};

// Why a port is not one; BadUrl takes the URL's own words.
struct PlaceRow {
    PlaceTextProblem problem;
    Text words;
};
// BadUrl has no row here because siteFileProblemText asks urlProblemText for it. Any other value
// without a row leaves {why} empty.
const PlaceRow PlaceProblems[] = {
    {PlaceTextProblem::Empty, {"it is empty", "内容为空", "內容為空"}},
    {PlaceTextProblem::BadComNumber, {"COM numbers run from 1 to 9999", "串口号范围为 1 到 9999", "串口號範圍為 1 到 9999"}},
    {PlaceTextProblem::BadDevicePath,
     {"a device path holds no control character and no @", "设备路径不能包含控制字符或 @",
      "裝置路徑不能包含控制字元或 @"}},
};

// Where the fault is, before what it is.
const Text At = {"{file} line {line}, column {column}: {what}", "{file} 第 {line} 行第 {column} 列：{what}",
                 "{file} 第 {line} 行第 {column} 欄：{what}"};
// Used when the problem has no position (line <= 0): "site.toml: cannot be read".
const Text Whole = {"{file}: {what}", "{file}：{what}", "{file}：{what}"};
// English opens with a space before the bracket; the Chinese rows use full-width brackets with no
// space.
const Text Open = {" (", "（", "（"};
const Text Close = {")", "）", "）"};

// Languages outside 0 to FailureLanguages-1 read as English.
std::size_t column(int language) { return language >= 0 && language < FailureLanguages ? std::size_t(language) : 0; }

// A linear search; the table is short and is looked up once per problem.
const Row& rowOf(SiteFileError error) {
    for (const Row& row : Rows)
        if (row.error == error) return row;
    return Rows[0];
}

using Facts = std::initializer_list<std::pair<const char*, std::string>>;

// Each {name} of the facts replaced in one pass, so that a value (a name or
// text as the person wrote it) is never read as a mark.
std::string filled(const char* pattern, Facts facts) {
    std::string text;
    for (const char* at = pattern; *at;) {
        bool replaced = false;
        if (*at == '{') {
            for (const auto& [name, value] : facts) {
                const std::string mark = std::string(1, '{') + name + '}';
                // substr stops at the end of what is left, so a mark cut short by the pattern's
                // end compares unequal instead of reading past it.
                if (std::string_view(at).substr(0, mark.size()) == mark) {
                    text += value;
                    at += mark.size();
                    replaced = true;
                    break;
                }
            }
        }
        // Copies one character and moves on when no mark matched here, so the loop always
        // advances.
        if (!replaced) text += *at++;
    }
    return text;
}

}  // namespace

// The name comes from the same table as the words, so the name and the text of one error cannot
// drift apart.
const char* siteFileErrorName(SiteFileError error) { return rowOf(error).name; }

std::string siteFileProblemText(const SiteFileProblem& problem, const std::string& file, int language) {
    const std::size_t c = column(language);
    std::string why;
    if (problem.placeProblem == PlaceTextProblem::BadUrl)
        why = urlProblemText(problem.urlProblem, language);
    else
        for (const PlaceRow& row : PlaceProblems)
            if (row.problem == problem.placeProblem) why = row.words[c];
    const std::string& systemText = problem.fileStatus.systemText;
    // An empty system text makes {system} vanish, giving "cannot be read". "Permission denied"
    // gives "cannot be read (Permission denied)" in English.
    const std::string system = systemText.empty() ? std::string() : Open[c] + systemText + Close[c];
    const std::string what = filled(rowOf(problem.error).what[c], {{"detail", problem.detail}, {"why", why}, {"system", system}});
    // A line of 0 or below means the problem has no position in the file.
    if (problem.line <= 0) return filled(Whole[c], {{"file", file}, {"what", what}});
    return filled(At[c], {{"file", file},
                          {"line", std::to_string(problem.line)},
                          {"column", std::to_string(problem.column)},
                          {"what", what}});
}
