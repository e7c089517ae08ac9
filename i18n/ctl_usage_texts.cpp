/*
 * Keeps the usage errors' patterns in English, simplified and traditional Chinese, keyed by
 * UsageText, and turns a UsageMessage into words. usageText works down through the message. A
 * Words message gives its words as they are, and a UrlProblem message takes its text from
 * urlProblemText. Any other text has its pattern's %1..%9 replaced by the matching value, each
 * rendered by the same call in the same language. usageAlternatives builds nested ListMore and Or
 * messages, so a list of names is joined with each language's own separators when it is shown.
 */
#include "i18n/ctl_usage_texts.h"

#include <array>
#include <cstddef>

#include "i18n/config_file_problems.h"

namespace {

using Text = std::array<const char*, 3>;

// One usage text in the three languages, looked up by id through patternOf.
struct Row {
    UsageText id;
    Text text;
};

// Words and UrlProblem have no row, because usageText answers them before looking up a pattern;
// any other UsageText without a row would give an empty string. A placeholder may appear twice:
// NotWithSearch's Chinese names the command %2 two times, and the filler is rendered at each
// place.
const Row Rows[] = {
    {UsageText::TryHelp,
     {"Try 'qx530ctl --help' for more information.", "请运行 'qx530ctl --help' 查看更多信息。",
      "請執行 'qx530ctl --help' 檢視更多資訊。"}},
    {UsageText::ListMore, {"%1, %2", "%1、%2", "%1、%2"}},
    {UsageText::Or, {"%1 or %2", "%1 或 %2", "%1 或 %2"}},

    {UsageText::NoCommand,
     {"no command given; expected one of %1", "未给出命令；应为以下之一：%1", "未給出命令；應為以下之一：%1"}},
    {UsageText::UnknownCommand,
     {"unknown command %1; expected one of %2", "未知的命令 %1；应为以下之一：%2", "未知的命令 %1；應為以下之一：%2"}},
    {UsageText::UnknownOption,
     {"unknown option %1; see --help", "未知的选项 %1；请参阅 --help", "未知的選項 %1；請參閱 --help"}},
    {UsageText::TakesNoValue,
     {"%1: takes no value, got %2", "%1：不带值，却给出了 %2", "%1：不帶值，卻給出了 %2"}},
    {UsageText::MissingValue,
     {"%1: missing its value; expected %2", "%1：缺少值；应为 %2", "%1：缺少值；應為 %2"}},
    {UsageText::ExpectedGot,
     {"%1: expected %2, got %3", "%1：应为 %2，却给出了 %3", "%1：應為 %2，卻給出了 %3"}},
    {UsageText::BadNetworkPort, {"%1: %2: %3", "%1：%2：%3", "%1：%2：%3"}},
    {UsageText::GivenTwice,
     {"%1: given twice; each place runs once", "%1：给出了两次；每个位置只运行一次",
      "%1：給出了兩次；每個位置只執行一次"}},
    {UsageText::BadPlaceId,
     {"%1: %2: @id= must be followed by the controller ID, two printable characters, at the end of the place",
      "%1：%2：@id= 之后必须是两个可打印字符的控制器 ID，并位于位置的末尾",
      "%1：%2：@id= 之後必須是兩個可列印字元的控制器 ID，並位於位置的末尾"}},
    {UsageText::WithTraceHint,
     {"%1; to write the trace to that file, give --trace=%2", "%1；如要把通讯记录写入该文件，请给出 --trace=%2",
      "%1；如要把通訊記錄寫入該檔案，請給出 --trace=%2"}},
    {UsageText::UnexpectedArgument,
     {"%1: unexpected argument %2", "%1：多余的参数 %2", "%1：多餘的參數 %2"}},
    {UsageText::TakesNoArgument,
     {"%1: unexpected argument %2; it takes none", "%1：多余的参数 %2；该命令不带参数",
      "%1：多餘的參數 %2；該命令不帶參數"}},
    {UsageText::MissingArgument, {"%1: missing %2", "%1：缺少 %2", "%1：缺少 %2"}},
    {UsageText::Characters, {"%1 characters", "%1 个字符", "%1 個字元"}},
    {UsageText::GotWhy, {"%1 (%2)", "%1（%2）", "%1（%2）"}},

    {UsageText::NotWithSearch,
     {"%1: not with %2, which tries COM%3 to COM%4", "%1：不能与 %2 同用，%2 会逐一尝试 COM%3 至 COM%4",
      "%1：不能與 %2 同用，%2 會逐一嘗試 COM%3 至 COM%4"}},
    {UsageText::NotWithNoPort,
     {"%1: not with %2, which lists every COM number", "%1：不能与 %2 同用，%2 列出所有 COM 编号",
      "%1：不能與 %2 同用，%2 列出所有 COM 編號"}},
    {UsageText::OnePlaceOnly,
     {"%1: runs on one place only, as it holds its port until it ends; give one --port N or --device PATH",
      "%1：只能在一个位置上运行，因为它在结束前一直占用端口；请只给出一个 --port N 或 --device PATH",
      "%1：只能在一個位置上執行，因為它在結束前一直佔用連接埠；請只給出一個 --port N 或 --device PATH"}},
    {UsageText::OnlyWith, {"%1: only with %2", "%1：只能与 %2 同用", "%1：只能與 %2 同用"}},
    {UsageText::AllSettingsAndLine,
     {"--all-settings and --line: give one of them, not both", "--all-settings 和 --line：只能给出其中一个，不能同时给出",
      "--all-settings 和 --line：只能給出其中一個，不能同時給出"}},
    {UsageText::IdNotWithSearch,
     {"--id: not with %1, which learns the ID from the controller", "--id：不能与 %1 同用，%1 会从控制器得知 ID",
      "--id：不能與 %1 同用，%1 會從控制器得知 ID"}},
    {UsageText::PlaceIdNotWithSurvey,
     {"%1: a place's own ID (@id=) is not for %2, which asks every ID of --ids",
      "%1：位置自带的 ID（@id=）不能用于 %2，%2 会逐一询问 --ids 中的每个 ID",
      "%1：位置自帶的 ID（@id=）不能用於 %2，%2 會逐一詢問 --ids 中的每個 ID"}},
    {UsageText::NarrowsExport,
     {"%1: only with %2, which it narrows", "%1：只能与 %2 同用，用于缩小导出的范围",
      "%1：只能與 %2 同用，用於縮小匯出的範圍"}},
    {UsageText::NotWithExport,
     {"%1: not with records --export, which reads the journal and talks to no controller; narrow it with --place",
      "%1：不能与 records --export 同用，它只读取记录文件，不与任何控制器通讯；请用 --place 缩小范围",
      "%1：不能與 records --export 同用，它只讀取記錄檔，不與任何控制器通訊；請用 --place 縮小範圍"}},
    {UsageText::NotWithSite,
     {"%1: not with --site, which gives the places; choose among them with --place NAME,...",
      "%1：不能与 --site 同用，位置由 --site 给出；请用 --place 名称,... 从中选择",
      "%1：不能與 --site 同用，位置由 --site 給出；請用 --place 名稱,... 從中選擇"}},
    {UsageText::FromAfterTo, {"--from %1 is after --to %2", "--from %1 晚于 --to %2", "--from %1 晚於 --to %2"}},

    {UsageText::ExpectPort,
     {"a COM number from %1 to %2, or a list of them (1,3,5), each with @LINE if it has a line setting of its own "
      "and @id=XX if it has a controller ID of its own",
      "%1 到 %2 的 COM 编号，或由它们组成的列表（1,3,5），有自己的通讯参数时各加上 @LINE，有自己的控制器 ID 时加上 @id=XX",
      "%1 到 %2 的 COM 編號，或由它們組成的列表（1,3,5），有自己的通訊參數時各加上 @LINE，有自己的控制器 ID 時加上 @id=XX"}},
    {UsageText::ExpectDevice,
     {"the path of a serial device, or rfc2217://HOST:PORT or socket://HOST:PORT, with @LINE if it has a line "
      "setting of its own and @id=XX if it has a controller ID of its own",
      "串口设备的路径，或 rfc2217://HOST:PORT 或 socket://HOST:PORT，有自己的通讯参数时加上 @LINE，有自己的控制器 ID 时加上 @id=XX",
      "串口裝置的路徑，或 rfc2217://HOST:PORT 或 socket://HOST:PORT，有自己的通訊參數時加上 @LINE，有自己的控制器 ID 時加上 @id=XX"}},
    {UsageText::ExpectLine,
     {"a line setting: an index 0 to 11 or one of %1", "通讯参数：0 到 11 的序号，或以下之一：%1",
      "通訊參數：0 到 11 的序號，或以下之一：%1"}},
    {UsageText::ExpectId,
     {"the controller ID, two characters", "两个字符的控制器 ID", "兩個字元的控制器 ID"}},
    {UsageText::ExpectIdRange,
     {"controller IDs: a decimal range such as 01-99, a list of two-character IDs such as 01,02,A1, or a mix; "
      "never 00",
      "控制器 ID：十进制范围（如 01-99）、两个字符的 ID 列表（如 01,02,A1）或两者混合；不能为 00",
      "控制器 ID：十進位範圍（如 01-99）、兩個字元的 ID 列表（如 01,02,A1）或兩者混合；不能為 00"}},
    {UsageText::ExpectSiteFile, {"the site file's name", "站点文件的文件名", "站點檔案的檔名"}},
    {UsageText::ExpectOutputs,
     {"four digits 0 or 1 for DO1 to DO4, e.g. 1010", "DO1 到 DO4 的四位数字，每位为 0 或 1，例如 1010",
      "DO1 到 DO4 的四位數字，每位為 0 或 1，例如 1010"}},
    {UsageText::ExpectSeconds,
     {"a whole number of seconds from 1 to 604800", "1 到 604800 的整数秒数", "1 到 604800 的整數秒數"}},
    {UsageText::ExpectMax,
     {"a whole number of records from 1 to 1000000", "1 到 1000000 的整数记录条数", "1 到 1000000 的整數記錄筆數"}},
    {UsageText::ExpectExportFile,
     {"a file name ending in .csv or .jsonl", "以 .csv 或 .jsonl 结尾的文件名", "以 .csv 或 .jsonl 結尾的檔名"}},
    {UsageText::ExpectDate, {"a date as YYYY-MM-DD", "YYYY-MM-DD 格式的日期", "YYYY-MM-DD 格式的日期"}},
    {UsageText::ExpectSerial, {"the controller's serial number", "控制器的序列号", "控制器的序號"}},
    {UsageText::ExpectPlace,
     {"a place: COMn or a device, or with --site the names of its places",
      "位置：COMn 或设备；与 --site 同用时为其中位置的名称", "位置：COMn 或裝置；與 --site 同用時為其中位置的名稱"}},
    {UsageText::ExpectTraceFile,
     {"a file name after --trace=", "--trace= 之后的文件名", "--trace= 之後的檔名"}},
    {UsageText::ExpectLanguage, {"en, gb or big5", "en、gb 或 big5", "en、gb 或 big5"}},
    {UsageText::ExpectAlarmKind,
     {"the alarm KIND: 0 to 6 or one of %1", "警报种类 KIND：0 到 6，或以下之一：%1",
      "警報種類 KIND：0 到 6，或以下之一：%1"}},
    {UsageText::ExpectCardId,
     {"the card ID, up to %1 printable characters", "卡号 ID，最多 %1 个可打印字符", "卡號 ID，最多 %1 個可列印字元"}},
    {UsageText::ExpectNewLine,
     {"the new line setting: an index 0 to 11 or one of %1", "新的通讯参数：0 到 11 的序号，或以下之一：%1",
      "新的通訊參數：0 到 11 的序號，或以下之一：%1"}},
    {UsageText::ExpectPortsEdit,
     {"nothing, add COMn URL or remove COMn", "不带参数、add COMn URL 或 remove COMn",
      "不帶參數、add COMn URL 或 remove COMn"}},
    {UsageText::ExpectComNumber,
     {"a COM number, COM%1 to COM%2", "COM 编号，COM%1 到 COM%2", "COM 編號，COM%1 到 COM%2"}},
    {UsageText::ExpectNetworkUrl,
     {"the URL of a network port, rfc2217://HOST:PORT or socket://HOST:PORT",
      "网络端口的 URL：rfc2217://HOST:PORT 或 socket://HOST:PORT",
      "網路連接埠的 URL：rfc2217://HOST:PORT 或 socket://HOST:PORT"}},
    {UsageText::ExpectCommandText,
     {"the command TEXT to put behind the controller ID, up to %1 characters",
      "放在控制器 ID 之后的命令文字 TEXT，最多 %1 个字符", "放在控制器 ID 之後的命令文字 TEXT，最多 %1 個字元"}},
    {UsageText::ExpectDateTime,
     {"a date and time as YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM:SS 格式的日期和时间",
      "YYYY-MM-DD HH:MM:SS 格式的日期和時間"}},
    {UsageText::ExpectRunsExport,
     {"--export FILE: runs only exports the log", "--export FILE：runs 只导出测试日志",
      "--export FILE：runs 只匯出測試日誌"}},
};

// Same mapping as for the field texts: 1 and 2 pick a Chinese column, and every other number picks
// English.
std::size_t languageIndex(int language) { return language == 1 || language == 2 ? std::size_t(language) : 0; }

// Scans the whole table and keeps the last matching row; an id with no row gives the empty
// pattern.
const char* patternOf(UsageText text, int language) {
    const char* pattern = "";
    for (const Row& row : Rows)
        if (row.id == text) pattern = row.text[languageIndex(language)];
    return pattern;
}

}  // namespace

// Each step wraps the list so far as %1 of a new message. {"a","b","c"} becomes Or(ListMore(a, b),
// c), shown as "a, b or c" in English and "a、b 或 c" in Chinese. Two names give "a or b".
UsageMessage usageAlternatives(const std::vector<std::string>& names) {
    // No names give a default, empty Words message, which shows as an empty string.
    if (names.empty()) return {};
    // A single name is returned as plain words.
    UsageMessage joined = names.front();
    for (std::size_t i = 1; i < names.size(); ++i)
        joined = UsageMessage(i + 1 == names.size() ? UsageText::Or : UsageText::ListMore, {joined, names[i]});
    return joined;
}

std::string usageText(const UsageMessage& message, int language) {
    // Words are returned untouched, so a "%1" inside a typed value is never taken for a
    // placeholder.
    if (message.text == UsageText::Words) return message.words;
    // A URL problem carries no fillers; its words come from the configuration files' table.
    if (message.text == UsageText::UrlProblem) return urlProblemText(message.urlProblem, language);
    std::string out;
    for (const char* p = patternOf(message.text, language); *p; ++p) {
        // As in ctlText, n is used only after p[1] is known to be a digit 1..9. Reading p[1] stays
        // in bounds because it is at most the terminator.
        const std::size_t n = static_cast<std::size_t>(p[1] - '1');
        // A number with no value, such as %3 in a message with two values, stays in the text as
        // written.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && n < message.values.size()) {
            // The filler is rendered on its own and appended, not scanned again, so any % signs in
            // it stay as they are.
            out += usageText(message.values[n], language);
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
