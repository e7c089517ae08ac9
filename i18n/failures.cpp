/*
 * Turns a LinkError or a LinkFailure into the texts that the window, qx530ctl and the trace show,
 * in English, simplified or traditional Chinese. Failures holds one row per LinkError with its
 * stable name, its side, its trace word, its port-list state and its default words. rowOf finds a
 * row, and wordsFor swaps in other words when the failure's facts call for them: its group, its
 * holders, an empty map folder, a raw TCP line setting or a bare device path. filled replaces the
 * {…} marks in a phrase, and sentence adds the system's words and the advice with the language's
 * punctuation. failureText and portStateText then put the device label, or nothing, in front.
 */
#include "i18n/failures.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "link/link.h"

namespace {

// One text in English, simplified and traditional Chinese.
using Text = std::array<const char*, FailureLanguages>;

// A null entry means there is no text; sentence tests advice[c] and portStateText tests listed[c]
// before use, so NoText switches that part off.
constexpr Text NoText = {nullptr, nullptr, nullptr};

// What happened (a phrase, no final stop) and what to do (whole sentences;
// null when there is nothing to do). {group}, {fix}, {holder} and {max} stand
// for the facts of the failure. systemText: the system's own words follow
// what happened, in brackets. listed: the port list's phrase when it differs
// from what happened; adviceListed: the port list gives the advice too (it
// names a fix for this user or this machine).
struct Words {
    Text what;
    // These defaults let a row give only what: with NoText advice, sentence adds no stop and no
    // advice even when advice is asked for.
    Text advice = NoText;
    bool systemText = false;
    Text listed = NoText;
    bool adviceListed = false;
};

// Lookup is a linear scan by error, so row order does not matter, but the first row with a given
// error wins.
struct FailureRow {
    LinkError error;
    const char* name;        // JSON "error"; stable, scripts read it
    FailureSide side;
    // The English word traceWord returns for the trace; it is never translated.
    const char* traceWord;
    const char* portState;   // the port list's state; null: a port is never found so
    Words words;
};

// A port of the scan that opened and never answered; the port list's "ready".
const Words Opened = {
    {"opened, but no controller answered", "已开启，但没有控制器回应", "已開啟，但沒有控制器回應"},
    NoText,
    false,
    {"ready", "就绪", "就緒"},
};

// The default PermissionDenied words. {group} and {fix} are filled from the failure, so group
// dialout gives the command `sudo usermod -aG dialout $USER`; adviceListed makes the port list
// show this advice too.
const Words PermissionGroup = {
    {"permission denied", "没有权限开启", "沒有權限開啟"},
    {"The device belongs to group {group}: add yourself with `{fix}`, then log out and in again.",
     "此设备属于用户组 {group}：请用 `{fix}` 加入该组，然后注销并重新登录。",
     "此裝置屬於群組 {group}：請用 `{fix}` 加入該群組，然後登出並重新登入。"},
    false, NoText, true,
};

// {holder} becomes the list from holderNames, e.g. "in use by minicom (pid 4242)". adviceListed
// stays false, so the port list shows who holds the port but not the advice.
const Words InUseBy = {
    {"in use by {holder}", "正被 {holder} 使用", "正被 {holder} 使用"},
    {"Close that program and try again.", "请关闭该程序后再试。", "請關閉該程式後再試。"},
};

// SystemError must keep a row here: rowOf falls back to it for any error without a row, and
// portStateName takes its port state for rows that have none. LinkError::None reads as Opened, a
// port that opened with no controller answering, and its port-list state is "ready".
const FailureRow Failures[] = {
    {LinkError::None, "ok", FailureSide::Controller, "answered", "ready", Opened},
    {LinkError::NoSuchPort, "no-such-port", FailureSide::Port, "no such port", "missing",
     {{"no such port", "没有这个串口", "沒有這個串口"},
      {"No device has this COM number: plug in the adapter, or check which device the number stands for.",
       "没有设备使用这个串口号：请插上转接器，或检查这个串口号对应的设备。",
       "沒有裝置使用這個串口號：請插上轉接器，或檢查這個串口號對應的裝置。"},
      false,
      {"missing (not plugged in)", "不存在（未插上）", "不存在（未插上）"}}},
    {LinkError::PermissionDenied, "permission-denied", FailureSide::Port, "permission denied", "permission-denied",
     PermissionGroup},
    {LinkError::PortInUse, "in-use", FailureSide::Port, "in use", "in-use", InUseBy},
    {LinkError::NotSerialDevice, "not-serial", FailureSide::Port, "not a serial device", nullptr,
     {{"not a serial device", "不是串口设备", "不是串口裝置"},
      {"The path is not a terminal device: check which device the COM number stands for.",
       "这个路径不是终端设备：请检查这个串口号对应的设备。",
       "這個路徑不是終端裝置：請檢查這個串口號對應的裝置。"},
      true}},
    {LinkError::LineSettingRefused, "line-setting-refused", FailureSide::Port, "line setting refused", nullptr,
     {{"line setting refused", "通讯设定被拒绝", "通訊設定被拒絕"},
      {"The device does not take this speed or parity: choose another line setting.",
       "设备不接受这个速度或校验方式：请选择其他通讯设定。",
       "裝置不接受這個速度或同位檢查方式：請選擇其他通訊設定。"},
      true}},
    {LinkError::SystemError, "system-error", FailureSide::Port, "system error", "unusable",
     {{"system error", "系统错误", "系統錯誤"}, NoText, true}},
    {LinkError::HostNotFound, "host-not-found", FailureSide::Port, "host not found", "unusable",
     {{"host not found", "找不到主机", "找不到主機"},
      {"The name of the device server is not known: check the address in the URL or in network-ports, "
       "or write the server's IP address instead of its name.",
       "无法识别设备服务器的名称：请检查 URL 或 network-ports 中的地址，或改用服务器的 IP 地址。",
       "無法識別裝置伺服器的名稱：請檢查 URL 或 network-ports 中的位址，或改用伺服器的 IP 位址。"},
      true}},
    {LinkError::ConnectionRefused, "connection-refused", FailureSide::Port, "connection refused", "unusable",
     {{"connection refused", "连接被拒绝", "連線被拒絕"},
      {"Nothing listens at this port of the device server: check the port number, and that the server "
       "(ser2net or the device server's serial service) is running.",
       "设备服务器的这个端口没有服务在监听：请检查端口号，并确认服务器（ser2net 或设备服务器的串口服务）正在运行。",
       "裝置伺服器的這個連接埠沒有服務在監聽：請檢查連接埠號碼，並確認伺服器（ser2net 或裝置伺服器的串列服務）正在執行。"},
      true}},
    {LinkError::NetworkTimeout, "network-timeout", FailureSide::Port, "network timeout", "unusable",
     {{"no route to the server, or it did not answer in time", "无法到达服务器或服务器未及时回应",
       "無法到達伺服器或伺服器未及時回應"},
      {"Check that the device server is switched on and reachable from this PC (cable, address, firewall).",
       "请确认设备服务器已开机，且本机可以连到它（网线、地址、防火墙）。",
       "請確認裝置伺服器已開機，且本機可以連到它（網路線、位址、防火牆）。"},
      true}},
    {LinkError::ConnectionClosed, "connection-closed", FailureSide::Port, "connection closed", "unusable",
     {{"connection closed by the server", "服务器关闭了连接", "伺服器關閉了連線"},
      {"The device server ended the connection: another user may have taken the port over, or the server "
       "was restarted. Try again.",
       "设备服务器结束了连接：可能有其他用户接管了这个端口，或服务器已重新启动。请再试一次。",
       "裝置伺服器結束了連線：可能有其他使用者接手了這個連接埠，或伺服器已重新啟動。請再試一次。"},
      true}},
    {LinkError::NotOpen, "not-open", FailureSide::Controller, "port not open", nullptr,
     {{"the port is not open", "串口没有开启", "串口沒有開啟"}}},
    {LinkError::NoReply, "no-reply", FailureSide::Controller, "no reply", nullptr,
     {{"no reply in time", "控制器没有及时回应", "控制器沒有及時回應"},
      {"Check the cable, the controller's power, its ID and the line setting.",
       "请检查连接线、控制器电源、控制器 ID 与通讯设定。",
       "請檢查連接線、控制器電源、控制器 ID 與通訊設定。"}}},
    {LinkError::BadCrc, "bad-crc", FailureSide::Controller, "bad CRC", nullptr,
     {{"reply with a bad CRC", "回应的 CRC 校验错误", "回應的 CRC 檢查碼錯誤"},
      {"The line is noisy or the speed does not match: check the cable and the line setting.",
       "线路有干扰或速度不符：请检查连接线与通讯设定。",
       "線路有干擾或速度不符：請檢查連接線與通訊設定。"}}},
    {LinkError::WrongStructure, "wrong-structure", FailureSide::Controller, "wrong structure", nullptr,
     {{"reply with a wrong structure", "回应的格式错误", "回應的格式錯誤"},
      {"What arrived is not a reply frame: check the line setting, and that only the controller "
       "is on this line.",
       "收到的资料不是回应帧：请检查通讯设定，并确认线路上只有控制器。",
       "收到的資料不是回應訊框：請檢查通訊設定，並確認線路上只有控制器。"}}},
    {LinkError::Overflow, "overflow", FailureSide::Controller, "overflow", nullptr,
     {{"too many bytes without the end of a frame", "收到过多资料而没有帧结尾", "收到過多資料而沒有訊框結尾"},
      {"Another device may be talking on this line: check what is connected.",
       "线路上可能有其他设备在发送：请检查连接的设备。",
       "線路上可能有其他裝置在傳送：請檢查連接的裝置。"}}},
    {LinkError::WriteFailed, "write-failed", FailureSide::Port, "write failed", nullptr,
     {{"write failed", "写入失败", "寫入失敗"},
      {"The request could not be sent: check that the adapter is still plugged in.",
       "无法送出指令：请检查转接器是否仍插着。",
       "無法送出指令：請檢查轉接器是否仍插著。"},
      true}},
    {LinkError::PortGone, "port-gone", FailureSide::Port, "port gone", nullptr,
     {{"the port has gone away", "串口已消失", "串口已消失"},
      {"The adapter was unplugged or reset: plug it in again and scan again.",
       "转接器被拔出或重置：请重新插上并再次扫描。",
       "轉接器被拔除或重置：請重新插上並再次掃描。"},
      true}},
    {LinkError::PayloadTooLong, "payload-too-long", FailureSide::Controller, "payload too long", nullptr,
     {{"command too long", "指令太长", "指令太長"},
      {"A command holds at most {max} bytes: shorten it.",
       "一条指令最多 {max} 个字节：请缩短。",
       "一條指令最多 {max} 個位元組：請縮短。"}}},
    {LinkError::UnexpectedReply, "unexpected-reply", FailureSide::Controller, "unexpected length", nullptr,
     {{"reply of an unexpected length", "回应长度不符", "回應長度不符"},
      {"Another kind of device may be answering on this port: check what is connected.",
       "这个串口上可能是其他种类的设备在回应：请检查连接的设备。",
       "這個串口上可能是其他種類的裝置在回應：請檢查連接的裝置。"}}},
    {LinkError::Stopped, "stopped", FailureSide::Controller, "stopped", nullptr,
     {{"stopped by the user", "已由用户停止", "已由使用者停止"}}},
};

// The words the facts of a failure choose over its row's.

// Joining root's group is no fix: a node still root's alone has not been set
// up by udev yet, or no rule gives it a group.
const Words PermissionRoot = {
    PermissionGroup.what,
    {"The device belongs to root alone: if it was plugged in just now, wait a moment and try again; "
     "otherwise a udev rule must give it a group such as dialout.",
     "此设备仅属于 root：如果刚插上，请稍候再试；否则需要一条 udev 规则把它交给 dialout 等用户组。",
     "此裝置僅屬於 root：如果剛插上，請稍候再試；否則需要一條 udev 規則將它交給 dialout 等群組。"},
    false, NoText, true,
};

// A raw TCP port: the device server alone sets the line.
const Words LineSettingFixed = {
    {"the line setting is the device server's (raw TCP) and cannot be changed from here",
     "通讯设定由设备服务器决定（原始 TCP），无法从这里更改", "通訊設定由裝置伺服器決定（原始 TCP），無法從這裡更改"},
    {"Set the line setting on the device server, or reach the port through an rfc2217:// URL.",
     "请在设备服务器上设定通讯参数，或改用 rfc2217:// URL 连接这个端口。",
     "請在裝置伺服器上設定通訊參數，或改用 rfc2217:// URL 連接這個連接埠。"},
};

// The folder ports/ is there with no link in it: what that does and how to undo it.
const Text EmptyMapAdvice = {
    "The folder {folder}/ports is empty, so no serial port has a COM number: remove the folder to number the "
    "machine's ports automatically, or put a link COMn to a device in it.",
    "文件夹 {folder}/ports 是空的，因此没有串口获得串口号：请删除该文件夹，让本机的串口自动编号，"
    "或在其中放入指向设备的链接 COMn。",
    "資料夾 {folder}/ports 是空的，因此沒有串口獲得串口號：請刪除該資料夾，讓本機的串口自動編號，"
    "或在其中放入指向裝置的連結 COMn。",
};

// A device given by its path, not by a COM number.
const Words NoSuchDevice = {
    {"no such device", "没有这个设备", "沒有這個裝置"},
    {"Nothing is at this path: check the name (qx530ctl ports lists the serial devices), or plug in the adapter.",
     "这个路径上没有设备：请检查名称（qx530ctl ports 会列出串口设备），或插上转接器。",
     "這個路徑上沒有裝置：請檢查名稱（qx530ctl ports 會列出串列裝置），或插上轉接器。"},
    false,
    {"missing (not plugged in)", "不存在（未插上）", "不存在（未插上）"},
};

// Chosen over the plain NoSuchPort words whenever the failure carries an empty map folder. The
// advice is EmptyMapAdvice with {folder} set to that folder, and the port list shows it as well.
const Words NoSuchPortEmptyMap = {
    {"no such port", "没有这个串口", "沒有這個串口"},
    EmptyMapAdvice,
    false,
    {"missing (not plugged in)", "不存在（未插上）", "不存在（未插上）"},
};

// For a user already in the device's group, when the current login began before the user was
// added. Joining the group again would change nothing, so the advice is to log in again, and the
// port list shows it too.
const Words PermissionNextLogin = {
    PermissionGroup.what,
    {"The device belongs to group {group} and you are in group {group}, but this login began before you "
     "were added: log out and in again.",
     "此设备属于用户组 {group}，您已在该组中，但本次登录早于加入该组：请注销并重新登录。",
     "此裝置屬於群組 {group}，您已在該群組中，但本次登入早於加入該群組：請登出並重新登入。"},
    false, NoText, true,
};

// Used when the failure names no group, so no command can be offered. adviceListed stays false, so
// the port list says only "permission denied".
const Words PermissionUnknown = {
    PermissionGroup.what,
    {"This user may not open the device: ask the administrator for access.",
     "目前的用户不能开启此设备：请向管理员申请权限。",
     "目前的使用者不能開啟此裝置：請向管理員申請權限。"},
};

const Text ModemManagerAdvice = {
    "ModemManager examines newly plugged modem-like devices for some seconds: wait and try again, "
    "or keep it away from this device with a udev rule (ID_MM_DEVICE_IGNORE).",
    "ModemManager 会对新插上的类似调制解调器的设备检测数秒：请稍候再试，"
    "或用 udev 规则（ID_MM_DEVICE_IGNORE）让它避开此设备。",
    "ModemManager 會對新插上的類似數據機的裝置偵測數秒：請稍候再試，"
    "或用 udev 規則（ID_MM_DEVICE_IGNORE）讓它避開此裝置。",
};

// Keeps InUseBy's holder phrase but swaps in the ModemManager advice, and shows that advice in the
// port list too.
const Words InUseByModemManager = {InUseBy.what, ModemManagerAdvice, false, NoText, true};

// For an in-use port with no known holder when the failure still marks ModemManager as likely.
const Words InUseLikelyModemManager = {
    {"in use by another program, likely ModemManager", "正被其他程序使用，可能是 ModemManager",
     "正被其他程式使用，可能是 ModemManager"},
    ModemManagerAdvice, false, NoText, true,
};

const Words InUseUnknown = {
    {"in use by another program", "正被其他程序使用", "正被其他程式使用"},
    {"Close the program that holds the port (a terminal program, another copy of this program) "
     "and try again.",
     "请关闭占用此串口的程序（例如终端程序，或本程序的另一个执行实例）后再试。",
     "請關閉佔用此串口的程式（例如終端程式，或本程式的另一個執行個體）後再試。"},
};

// The words holderNames writes around or instead of a holder's program; SomeProgram is used when
// the holder's program name is empty.
const Text ThisProgram = {"this program", "本程序", "本程式"};
const Text AnotherCopy = {"another qx530config or qx530ctl on this PC", "本机上的另一个 qx530config 或 qx530ctl",
                          "本機上的另一個 qx530config 或 qx530ctl"};
const Text SomeProgram = {"a program", "某个程序", "某個程式"};

// Every lookup returns a row, because an error with no row of its own reads through the
// SystemError row.
const FailureRow& rowOf(LinkError error) {
    for (const FailureRow& row : Failures)
        if (row.error == error) return row;
    return rowOf(LinkError::SystemError);
}

// Picks the words from the failure's facts and otherwise falls back to the row's words. E.g.
// PermissionDenied with group "dialout" and userInGroup false gives PermissionGroup; group "root"
// gives PermissionRoot whatever userInGroup says; no group gives PermissionUnknown.
const Words& wordsFor(const LinkFailure& f) {
    switch (f.error) {
    case LinkError::PermissionDenied:
        if (f.group.empty()) return PermissionUnknown;
        if (f.group == "root") return PermissionRoot;
        return f.userInGroup ? PermissionNextLogin : PermissionGroup;
    case LinkError::PortInUse:
        // With no holders found, modemManagerLikely alone chooses between the ModemManager guess
        // and the generic words.
        if (f.holders.empty()) return f.modemManagerLikely ? InUseLikelyModemManager : InUseUnknown;
        // A single holder running ModemManagerProgram is enough for the ModemManager advice, even
        // when other programs hold the port too.
        return std::any_of(f.holders.begin(), f.holders.end(),
                           [](const PortHolder& h) { return h.program == ModemManagerProgram; })
                   ? InUseByModemManager
                   : InUseBy;
    case LinkError::LineSettingRefused:
        // On a raw TCP port the device server sets the line, so the fixed-line words replace "line
        // setting refused".
        return f.lineSettingIsServers ? LineSettingFixed : rowOf(f.error).words;
    case LinkError::NoSuchPort:
        // The empty map folder is checked first: a failure that also names a device path still
        // gets the empty-map advice.
        if (!f.emptyMapFolder.empty()) return NoSuchPortEmptyMap;
        // comNo 0 with a device path means the port was named by its path, so NoSuchDevice speaks
        // of a path; a port named by its COM number keeps the row's words.
        return f.comNo == 0 && !f.device.empty() ? NoSuchDevice : rowOf(f.error).words;
    default:
        return rowOf(f.error).words;
    }
}

// Any language outside 0..2 reads as English: -1 or 7 both give column 0.
std::size_t column(int language) { return language >= 0 && language < FailureLanguages ? std::size_t(language) : 0; }

void replaceAll(std::string& text, const std::string& mark, const std::string& value) {
    // Searching again from just past the inserted value means a value that contains the mark is
    // not expanded twice. E.g. replacing "{group}" with "dialout" in "x {group} {group}" finds
    // position 2, resumes at 9 and then finds 10.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
}

// Fills every mark that any pattern may hold, whether or not this pattern holds it; a mark that is
// absent leaves the text unchanged. groupFixCommand and holderNames run on every call.
std::string filled(const char* pattern, const LinkFailure& f, int language) {
    std::string text = pattern;
    replaceAll(text, "{group}", f.group);
    replaceAll(text, "{fix}", groupFixCommand(f));
    replaceAll(text, "{holder}", holderNames(f.holders, language));
    // {max} occurs only in the PayloadTooLong advice.
    replaceAll(text, "{max}", std::to_string(Link::MaxPayloadLength));
    replaceAll(text, "{folder}", f.emptyMapFolder);
    return text;
}

// The punctuation of each language: after the device, around the system's
// words, between what happened and what to do.
struct Marks {
    const char* afterDevice;
    const char* open;
    const char* close;
    const char* stop;
};
// Indexed by column, so the entries follow the same language order as every Text. The Chinese
// entries use full-width marks with no spaces.
constexpr Marks LanguageMarks[FailureLanguages] = {
    {": ", " (", ")", ". "},
    {"：", "（", "）", "。"},
    {"：", "（", "）", "。"},
};

// The words of a port's label that are not facts.
const Text OnBoard = {"on-board", "板载", "板載"};
const Text NoComNumber = {"no COM number: ", "无串口号：", "無串口號："};
const Text ServersLineSetting = {"raw TCP, the line setting is the server's", "原始 TCP，通讯设定由设备服务器决定",
                                 "原始 TCP，通訊設定由裝置伺服器決定"};

// "COM3 = /dev/ttyUSB0 (FT232R, A50285BI)"; empty when the failure names no device.
std::string deviceLabel(const LinkFailure& f, std::size_t c) {
    // Built as the COM number, then " = " and the device path when both exist, then the details in
    // brackets. E.g. comNo 0, no device and an on-board device in language 1 give "(板载)" alone,
    // with no leading space.
    std::string label;
    if (f.comNo > 0) label = "COM" + std::to_string(f.comNo);
    if (!f.device.empty()) label += (label.empty() ? "" : " = ") + f.device;
    std::string details = f.onboardDevice ? OnBoard[c] : "";
    if (!f.deviceLabel.empty()) details += (details.empty() ? "" : ", ") + f.deviceLabel;
    if (!details.empty()) label += (label.empty() ? "(" : " (") + details + ")";
    return label;
}

// What happened, the system's words, and the advice when asked for.
std::string sentence(const Words& words, const Text& phrase, const LinkFailure& f, std::size_t c, bool withAdvice) {
    // phrase is words.what, or words.listed when called from portStateText; the system-text flag
    // and the advice always come from words.
    const Marks& marks = LanguageMarks[c];
    std::string text = filled(phrase[c], f, int(c));
    // The system's words are added only when the words ask for them and the failure carries some,
    // e.g. " (No such file or directory)" in English.
    if (words.systemText && !f.systemText.empty()) text += marks.open + f.systemText + marks.close;
    // A null advice column adds nothing, so the text ends with no stop. With advice, the advice's
    // own final full stop ends the text.
    if (withAdvice && words.advice[c]) text += marks.stop + filled(words.advice[c], f, int(c));
    return text;
}

}  // namespace

// Unknown errors read through the SystemError row, and every row has a name, side and trace word,
// so these three never return null.
const char* linkErrorName(LinkError error) { return rowOf(error).name; }

FailureSide failureSide(LinkError error) { return rowOf(error).side; }

const char* traceWord(LinkError error) { return rowOf(error).traceWord; }

const char* portStateName(LinkError error) {
    // E.g. NoReply has no port state of its own and reads as SystemError's "unusable".
    const char* state = rowOf(error).portState;
    return state ? state : rowOf(LinkError::SystemError).portState;
}

// Joins the holders with ", " in the order given, and an empty list gives an empty string. A pid
// of zero or less is left out.
std::string holderNames(const std::vector<PortHolder>& holders, int language) {
    const std::size_t c = column(language);
    std::string text;
    for (const PortHolder& holder : holders) {
        if (!text.empty()) text += ", ";
        // A holder that is another copy is named only by the fixed phrase; its program and pid are
        // not shown.
        if (holder.otherCopy) {
            text += AnotherCopy[c];
            continue;
        }
        const std::string name = holder.program.empty() ? std::string(SomeProgram[c]) : holder.program;
        const std::string pid = holder.pid > 0 ? "pid " + std::to_string(holder.pid) : std::string();
        // This process is named by the fixed phrase, with its program name and any pid inside the
        // brackets.
        if (holder.thisProgram) {
            text += ThisProgram[c];
            text += " (";
            text += name;
            if (!pid.empty()) text += ", " + pid;
            text += ')';
        } else {
            text += name;
            if (!pid.empty()) text += " (" + pid + ")";
        }
    }
    return text;
}

std::string groupFixCommand(const LinkFailure& f) {
    // Only PermissionDenied with a named group other than root gets a command. Every other failure
    // gives an empty string, which fills {fix} with nothing. $USER is written as it stands, for
    // the shell to expand.
    if (f.error != LinkError::PermissionDenied || f.group.empty() || f.group == "root") return {};
    return "sudo usermod -aG " + f.group + " $USER";
}

std::string failureText(const LinkFailure& f, int language, bool withAdvice) {
    const std::size_t c = column(language);
    const Words& words = wordsFor(f);
    // When advice is asked for it is already inside what, so the label goes in front of the whole
    // sentence.
    std::string what = sentence(words, words.what, f, c, withAdvice);
    const std::string label = deviceLabel(f, c);
    if (label.empty()) {
        // A sentence of its own in English starts with a capital.
        if (c == 0 && !what.empty() && what[0] >= 'a' && what[0] <= 'z') what[0] = static_cast<char>(what[0] - 'a' + 'A');
        return what;
    }
    return label + LanguageMarks[c].afterDevice + what;
}

// A LinkFailure carrying only the folder is enough, because EmptyMapAdvice holds no mark but
// {folder}.
std::string emptyMapText(const std::string& configDir, int language) {
    LinkFailure f;
    f.emptyMapFolder = configDir;
    return filled(EmptyMapAdvice[column(language)], f, language);
}

// The line is English and has no advice, but it keeps the device label and any system words that
// the words ask for.
std::string describeFailure(const LinkFailure& failure) { return failureText(failure, 0, false); }

std::string portStateText(const LinkFailure& availability, int language) {
    const std::size_t c = column(language);
    const Words& words = wordsFor(availability);
    // The port list's phrase wins when its column is non-null, and advice appears only for words
    // marked adviceListed. E.g. NoSuchPort gives "missing (not plugged in)" with no advice, while
    // PermissionGroup gives "permission denied. The device belongs to group dialout: …".
    return sentence(words, words.listed[c] ? words.listed : words.what, availability, c, words.adviceListed);
}

// The label comes from the caller and is not built from the failure, so no letter is capitalised
// here.
std::string portListLine(const std::string& label, const LinkFailure& availability, int language) {
    return label + LanguageMarks[column(language)].afterDevice + portStateText(availability, language);
}

// Only three words are translated here; portLabel builds the label from the entry and these words.
std::string portLabelText(const PortReportEntry& entry, int language) {
    const std::size_t c = column(language);
    PortLabelWords words;
    words.noComNumber = NoComNumber[c];
    words.onboard = OnBoard[c];
    words.serversLineSetting = ServersLineSetting[c];
    return portLabel(entry, words);
}
