/*
 * Keeps qx530ctl's line patterns as rows of English, simplified and traditional Chinese text keyed
 * by CtlText, plus the labels of the field lines, and fills them in on request. ctlText scans Rows
 * for the text's row, takes the column that languageIndex picks, and replaces %1..%9 with the
 * given values in order. ctlFieldName indexes FieldNames by the CtlField value. ctlFieldLine pads
 * that label using displayWidth so the values line up whether the label is English or Chinese.
 */
#include "i18n/ctl_texts.h"

#include <array>
#include <cstddef>
#include <vector>

namespace {

using Text = std::array<const char*, 3>;

// One text in the three languages. Rows is searched by id, so rows may stand in any order; if two
// rows share an id, the later one wins because the search never stops early.
struct Row {
    CtlText id;
    Text text;
};

// Every CtlText needs a row here, or ctlText finds no pattern and returns an empty string. A
// pattern may use its numbers in any order: UnknownSitePlace's Chinese puts %2 before %1. The
// Chinese plural rows hold the same text as the singular ones.
const Row Rows[] = {
    {CtlText::NoPlaceSaved,
     {"%1: no controller place saved yet; run scan first, or give --port N or --device PATH",
      "%1：尚未保存控制器的位置；请先运行 scan，或给出 --port N 或 --device PATH",
      "%1：尚未儲存控制器的位置；請先執行 scan，或給出 --port N 或 --device PATH"}},
    {CtlText::TraceNotWritable,
     {"--trace: cannot write %1: %2", "--trace：无法写入 %1：%2", "--trace：無法寫入 %1：%2"}},
    {CtlText::NotAsExpected,
     {"the controller did not answer as expected", "控制器的应答与预期不符", "控制器的應答與預期不符"}},
    {CtlText::ScanStopped, {"scan stopped by %1", "扫描已被 %1 停止", "掃描已被 %1 停止"}},
    {CtlText::DiscoverStopped, {"discover stopped by %1", "discover 已被 %1 停止", "discover 已被 %1 停止"}},
    {CtlText::NothingAnswered,
     {"no controller answered on any port that could be opened", "能打开的端口上都没有控制器应答",
      "能開啟的連接埠上都沒有控制器應答"}},
    {CtlText::PlaceNotSaved, {"the place was not saved: %1", "位置未保存：%1", "位置未儲存：%1"}},
    {CtlText::NowTalksAt,
     {"the controller now talks at %1", "控制器现在的通讯参数为 %1", "控制器現在的通訊參數為 %1"}},
    {CtlText::RunScanToSave, {"; run scan to save it", "；请运行 scan 保存", "；請執行 scan 儲存"}},
    {CtlText::EndedNotKept,
     {"%1 ended: a record could not be kept; outputs stopped", "%1 已结束：有一条记录无法保存；输出已停止",
      "%1 已結束：有一筆記錄無法儲存；輸出已停止"}},
    {CtlText::EndedAfter,
     {"%1 ended after %2 s; outputs stopped", "%1 在 %2 秒后结束；输出已停止", "%1 在 %2 秒後結束；輸出已停止"}},
    {CtlText::EndedBySignal,
     {"%1 ended by %2; outputs stopped", "%1 已被 %2 结束；输出已停止", "%1 已被 %2 結束；輸出已停止"}},
    {CtlText::EndedFailed, {"%1 failed; outputs stopped", "%1 失败；输出已停止", "%1 失敗；輸出已停止"}},
    {CtlText::Inputs, {"inputs %1", "输入 %1", "輸入 %1"}},
    {CtlText::Record, {"record %1", "记录 %1", "記錄 %1"}},
    {CtlText::RecordAgain, {"(again)", "（重复）", "（重複）"}},
    {CtlText::RecordKept, {"%1 record kept in %2", "%1 条记录已保存到 %2", "%1 筆記錄已儲存到 %2"}},
    {CtlText::RecordsKept, {"%1 records kept in %2", "%1 条记录已保存到 %2", "%1 筆記錄已儲存到 %2"}},
    {CtlText::RecordKeptNextNot,
     {"%1 record kept; the next could not be kept and was not acknowledged",
      "已保存 %1 条记录；下一条无法保存，未向控制器确认", "已儲存 %1 筆記錄；下一筆無法儲存，未向控制器確認"}},
    {CtlText::RecordsKeptNextNot,
     {"%1 records kept; the next could not be kept and was not acknowledged",
      "已保存 %1 条记录；下一条无法保存，未向控制器确认", "已儲存 %1 筆記錄；下一筆無法儲存，未向控制器確認"}},
    {CtlText::StoppedAtMax,
     {"; stopped at --max, the controller may hold more", "；已达到 --max 而停止，控制器中可能还有记录",
      "；已達到 --max 而停止，控制器中可能還有記錄"}},
    {CtlText::StoppedAnswering,
     {"; the controller stopped answering", "；控制器已停止应答", "；控制器已停止應答"}},
    {CtlText::RecordsWritten,
     {"%1 of %2 records written to %3", "已将 %2 条记录中的 %1 条写入 %3", "已將 %2 筆記錄中的 %1 筆寫入 %3"}},
    {CtlText::RunsWritten,
     {"%1 of %2 auto tests written to %3", "已将 %2 次自动测试中的 %1 次写入 %3",
      "已將 %2 次自動測試中的 %1 次寫入 %3"}},
    {CtlText::ControllerFound, {"%1 controller found", "找到 %1 个控制器", "找到 %1 個控制器"}},
    {CtlText::ControllersFound, {"%1 controllers found", "找到 %1 个控制器", "找到 %1 個控制器"}},
    {CtlText::SurveySearching,
     {"%1: line setting %2 of 12 (%3)", "%1：通讯参数 %2/12（%3）", "%1：通訊參數 %2/12（%3）"}},
    {CtlText::SurveyAsking, {"%1 %2: ID %3 of %4 (%5)", "%1 %2：ID %3/%4（%5）", "%1 %2：ID %3/%4（%5）"}},
    {CtlText::SurveyIdentifying, {"%1: identifying ID %2", "%1：正在识别 ID %2", "%1：正在識別 ID %2"}},
    {CtlText::FindCollided,
     {"%1: replies to the find collided at %2: several controllers share this line",
      "%1：在 %2 下查找的应答互相冲突：这条线路上有多个控制器",
      "%1：在 %2 下尋找的應答互相衝突：這條線路上有多個控制器"}},
    {CtlText::IdCollided,
     {"%1: ID %2 drew colliding replies: more than one controller has this ID",
      "%1：ID %2 的应答互相冲突：有多个控制器使用这个 ID", "%1：ID %2 的應答互相衝突：有多個控制器使用這個 ID"}},
    {CtlText::SiteExists,
     {"--write-site: %1 is already there; give --force to replace it", "--write-site：%1 已存在；如要替换，请给出 --force",
      "--write-site：%1 已存在；如要取代，請給出 --force"}},
    {CtlText::SiteNotWritable,
     {"--write-site: cannot write %1: %2", "--write-site：无法写入 %1：%2", "--write-site：無法寫入 %1：%2"}},
    {CtlText::SiteNothingFound,
     {"--write-site: no controller found; %1 not written", "--write-site：未找到控制器；未写入 %1",
      "--write-site：未找到控制器；未寫入 %1"}},
    {CtlText::SiteStopped,
     {"--write-site: the survey was stopped; %1 not written", "--write-site：查找已停止；未写入 %1",
      "--write-site：查找已停止；未寫入 %1"}},
    {CtlText::SitePlaceWritten, {"%1 place written to %2", "已将 %1 个位置写入 %2", "已將 %1 個位置寫入 %2"}},
    {CtlText::SitePlacesWritten, {"%1 places written to %2", "已将 %1 个位置写入 %2", "已將 %1 個位置寫入 %2"}},
    {CtlText::SiteNotRead,
     {"--site: %1 was not read; nothing was sent to any place", "--site：未读取 %1；没有向任何位置发送内容",
      "--site：未讀取 %1；沒有向任何位置傳送內容"}},
    {CtlText::SiteNoPlaces, {"--site: %1 names no place", "--site：%1 中没有任何位置", "--site：%1 中沒有任何位置"}},
    {CtlText::UnknownSitePlace,
     {"--place: %2 has no place \"%1\"; its places: %3", "--place：%2 中没有位置“%1”；其中的位置：%3",
      "--place：%2 中沒有位置「%1」；其中的位置：%3"}},
    {CtlText::SiteOnePlaceOnly,
     {"%1: runs on one place only, and the site gives %2; choose one with --place NAME",
      "%1：只能在一个位置上运行，而站点给出了 %2 个；请用 --place 名称 选择一个",
      "%1：只能在一個位置上執行，而站點給出了 %2 個；請用 --place 名稱 選擇一個"}},
    {CtlText::ComBeyondMap,
     {"%1 is above COM16, and no device stands behind it here: write the place's device or URL in the site file"
      " (or, on Linux, link ports/%1 in the configuration folder to the device)",
      "%1 大于 COM16，本机没有设备对应它：请在站点文件中写明该位置的设备或 URL（或在 Linux 上于配置文件夹中建立链接 ports/%1 指向该设备）",
      "%1 大於 COM16，本機沒有裝置對應它：請在站點檔案中寫明該位置的裝置或 URL（或在 Linux 上於設定資料夾中建立連結 ports/%1 指向該裝置）"}},
    {CtlText::SitePlaceFound, {"found", "已找到", "已找到"}},
    {CtlText::SitePlaceSilent, {"silent", "无应答", "無應答"}},
    {CtlText::SitePlaceChanged,
     {"changed: the note says %1, the controller answers %2", "已变更：备注为 %1，控制器应答为 %2",
      "已變更：備註為 %1，控制器應答為 %2"}},
    {CtlText::SiteChecked,
     {"%1 found, %2 silent, %3 changed", "%1 个已找到，%2 个无应答，%3 个已变更", "%1 個已找到，%2 個無應答，%3 個已變更"}},
};

// Indexed directly by the CtlField value, so the twelve rows must stay in the enum's order, Port
// first and Line last. Each row gives English, simplified and traditional Chinese, in that order.
const Text FieldNames[] = {
    {"port", "端口", "連接埠"},      {"ID", "ID", "ID"},
    {"model", "型号", "型號"},       {"version", "版本", "版本"},
    {"serial", "序列号", "序號"},    {"clock", "时钟", "時鐘"},
    {"kind", "种类", "種類"},        {"card", "卡号", "卡號"},
    {"request", "请求", "請求"},     {"reply", "应答", "應答"},
    {"device", "设备", "裝置"},      {"line", "通讯参数", "通訊參數"},
};

// The column the values of the labelled lines start at, after two spaces.
constexpr std::size_t LabelColumns = 10;

// Only 1 and 2 pick a Chinese column; 0, a negative number, or 3 and above all give 0, English.
std::size_t languageIndex(int language) { return language == 1 || language == 2 ? std::size_t(language) : 0; }

}  // namespace

std::string ctlText(CtlText text, int language, std::initializer_list<std::string> values) {
    const char* pattern = "";
    // No break here: the whole table is scanned and the last matching row is kept. If no row
    // matches, the pattern stays empty.
    for (const Row& row : Rows)
        if (row.id == text) pattern = row.text[languageIndex(language)];
    // Copied into a vector so that a placeholder's digit can index the values.
    const std::vector<std::string> fill(values);
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        // n is worked out before the checks but used only once p[1] is known to be '1'..'9'.
        // Reading p[1] stays in bounds because *p is not the terminator, so p[1] is at most the
        // terminator.
        const std::size_t n = static_cast<std::size_t>(p[1] - '1');
        // Only one digit is read. With values {"COM3"}, "%1" becomes "COM3" and "%12" becomes
        // "COM32". "%2" has no value, so it stays as the two characters "%2".
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && n < fill.size()) {
            out += fill[n];
            // Skips the digit so it is not copied as well.
            ++p;
        } else {
            // Everything else is copied byte by byte unchanged, the UTF-8 bytes of the Chinese
            // text included.
            out += *p;
        }
    }
    return out;
}

std::string ctlFieldName(CtlField field, int language) {
    return FieldNames[static_cast<std::size_t>(field)][languageIndex(language)];
}

std::string ctlFieldLine(CtlField field, const std::string& value, int language) {
    // English labels end in ':' and Chinese ones in the full-width '：', which is three bytes wide
    // and two columns on screen.
    std::string label = ctlFieldName(field, language) + (languageIndex(language) == 0 ? ":" : "：");
    const std::size_t width = displayWidth(label);
    // Pads to LabelColumns, so the value starts ten columns after the two leading spaces. "model:"
    // is 6 wide and gets 4 spaces; "型号：" is also 6 wide and also gets 4. A label 10 or wider, such
    // as "通讯参数：", gets just one space.
    label.append(width < LabelColumns ? LabelColumns - width : 1, ' ');
    // Starts with a newline so each field line can be appended straight to an outcome's text.
    return "\n  " + label + value;
}

// Counts by the lead byte of each UTF-8 sequence rather than by bytes: "ID:" is 3 columns, and
// "型号：" is 9 bytes but 6 columns.
std::size_t displayWidth(const std::string& text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A three-byte sequence is U+0800..U+FFFF: the CJK characters and
        // full-width forms among them take two columns.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Only three-byte sequences count as two columns; two- and four-byte ones count as one.
        columns += length == 3 ? 2 : 1;
        i += length;
    }
    return columns;
}
