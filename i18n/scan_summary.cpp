#include "i18n/scan_summary.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "i18n/failures.h"
#include "i18n/reasons.h"

namespace {

using Text = std::array<const char*, FailureLanguages>;

std::size_t column(int language) { return language >= 0 && language < FailureLanguages ? std::size_t(language) : 0; }

const Text ScanStopped = {"Scan stopped", "扫描已停止", "掃描已停止"};

// Around the one line setting tried.
constexpr std::array<std::array<const char*, 2>, FailureLanguages> BoxTickedParts = {{
    {"Only the line setting ", " was tried, because the box beside \"Baud Rate\" is ticked: "
                               "untick it and scan again to try all twelve."},
    {"只尝试了通讯设定 ", "，因为“Baud Rate”旁的方框已勾选：请取消勾选后再扫描一次，以尝试全部十二种通讯设定。"},
    {"只嘗試了通訊設定 ", "，因為「Baud Rate」旁的方框已勾選：請取消勾選後再掃描一次，以嘗試全部十二種通訊設定。"},
}};
constexpr std::array<std::array<const char*, 2>, FailureLanguages> LineOptionParts = {{
    {"Only the line setting ", " was tried (--line): leave out --line to try all twelve."},
    {"只尝试了通讯设定 ", "（--line）：去掉 --line 即可尝试全部十二种通讯设定。"},
    {"只嘗試了通訊設定 ", "（--line）：去掉 --line 即可嘗試全部十二種通訊設定。"},
}};

// Around the ports the system numbered above 16, then the first of them.
constexpr std::array<std::array<const char*, 3>, FailureLanguages> BeyondReachParts = {{
    {"", " cannot be reached: the window and the scan use COM1 to COM16 only. In Device Manager give the adapter "
         "a number from 1 to 16 (its Properties, Port Settings, Advanced, COM Port Number), or reach it as it is "
         "with qx530ctl --device ", "."},
    {"", " 无法使用：窗口与扫描只使用 COM1 到 COM16。请在设备管理器中为该转接器指定 1 到 16 的串口号"
         "（属性、端口设置、高级、COM 端口号），或用 qx530ctl --device ", " 直接使用它。"},
    {"", " 無法使用：視窗與掃描只使用 COM1 到 COM16。請在裝置管理員中為該轉接器指定 1 到 16 的串口號"
         "（內容、連接埠設定、進階、COM 連接埠號碼），或用 qx530ctl --device ", " 直接使用它。"},
}};

// After the COM numbers where replies came back that made no valid frame.
const Text SharedLineRest = {
    ": replies came back that made no valid frame: several controllers may be answering at once on this line. "
    "The window works with one controller per COM number; qx530ctl discover --ids 01-99 finds each of them by "
    "its ID.",
    "：收到的回应不构成有效的帧：此线路上可能有多台控制器同时回应。窗口每个串口号只使用一台控制器；"
    "qx530ctl discover --ids 01-99 可按 ID 逐一找到它们。",
    "：收到的回應不構成有效的訊框：此線路上可能有多台控制器同時回應。視窗每個串口號只使用一台控制器；"
    "qx530ctl discover --ids 01-99 可依 ID 逐一找到它們。",
};

ScanReasonLines::Kind kindOf(const LinkFailure& failure) {
    if (failure.error == LinkError::NoSuchPort) return ScanReasonLines::Kind::Missing;
    if (failure.failed() && isPortProblem(failure.error)) return ScanReasonLines::Kind::PortProblem;
    return ScanReasonLines::Kind::NoAnswer;
}

// The last failure of each COM number, in the order the numbers were first
// tried; one that always opened shows that no controller answered. Replies
// that made no valid frame at any of its tries mark the number.
std::vector<ops::PortTry> lastOfEach(const std::vector<ops::PortTry>& ports) {
    std::vector<ops::PortTry> last;
    for (const ops::PortTry& tried : ports) {
        auto line = std::find_if(last.begin(), last.end(), [&](const ops::PortTry& l) { return l.comNo == tried.comNo; });
        if (line == last.end()) {
            last.push_back(tried);
            continue;
        }
        if (tried.failure.failed()) line->failure = tried.failure;
        line->garbledReply = line->garbledReply || tried.garbledReply;
    }
    return last;
}

}  // namespace

void ScanReasonLines::add(Kind kind, std::string line) {
    if (line.empty()) return;
    const auto after = std::find_if(lines_.begin(), lines_.end(), [kind](const auto& l) { return l.first > kind; });
    lines_.insert(after, {kind, std::move(line)});
}

void ScanReasonLines::addPorts(const std::vector<ops::PortTry>& ports, int language) {
    struct Group {
        Kind kind;
        std::string rest;          // the reason after the COM number: ": no such port"
        std::vector<int> numbers;
    };
    std::vector<Group> groups;
    for (ops::PortTry port : lastOfEach(ports)) {
        port.failure.comNo = port.comNo;
        // Replies that made no valid frame say more than how the last try
        // ended: the line is likely shared, and only a survey by ID reaches it.
        const bool shared = port.garbledReply;
        // A missing port is told without advice: most numbers have no device.
        const std::string text = failureText(port.failure, language, port.failure.error != LinkError::NoSuchPort);
        const std::string label = "COM" + std::to_string(port.comNo);
        const std::string rest = shared                        ? std::string(SharedLineRest[column(language)])
                                 : text.rfind(label, 0) == 0 ? text.substr(label.size())
                                                             : ": " + text;
        // A reason that names the port's device is its own; the others are shared.
        const bool own = !shared && !port.failure.device.empty();
        auto group = own ? groups.end()
                         : std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.rest == rest; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{shared ? Kind::SharedLine : kindOf(port.failure), rest, {}});
        group->numbers.push_back(port.comNo);
    }
    for (const Group& group : groups) add(group.kind, comRanges(group.numbers) + group.rest);
}

std::string ScanReasonLines::text() const {
    std::string text;
    for (const auto& [kind, line] : lines_) text += (text.empty() ? "" : "\n") + line;
    return text;
}

bool ScanReasonLines::leadsWithAction() const {
    return std::any_of(lines_.begin(), lines_.end(), [](const auto& line) {
        return line.first == Kind::Setup || line.first == Kind::PortProblem || line.first == Kind::SharedLine ||
               line.first == Kind::OneSetting;
    });
}

std::string beyondReachText(const std::vector<std::string>& names, int language) {
    if (names.empty()) return {};
    const auto& parts = BeyondReachParts[column(language)];
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return parts[0] + list + parts[1] + names.front() + parts[2];
}

std::string comRanges(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        text += text.empty() ? "COM" : ", COM";
        text += std::to_string(numbers[i]);
        if (end > i) text.append("-").append(std::to_string(numbers[end]));
        i = end + 1;
    }
    return text;
}

ScanSummary scanSummary(const ScanSummaryFacts& facts, int language) {
    const std::size_t c = column(language);
    ScanReasonLines lines;
    if (facts.stopped) lines.add(ScanReasonLines::Kind::Stopped, ScanStopped[c]);
    // An empty map by hand that left every number without a device is the one thing to change.
    const bool noneNumbered = std::all_of(facts.ports.begin(), facts.ports.end(), [](const ops::PortTry& port) {
        return port.failure.error == LinkError::NoSuchPort;
    });
    std::string emptyMapFolder;
    for (const ops::PortTry& port : facts.ports)
        if (emptyMapFolder.empty()) emptyMapFolder = port.failure.emptyMapFolder;
    if (!emptyMapFolder.empty() && noneNumbered)
        lines.add(ScanReasonLines::Kind::Setup, emptyMapText(emptyMapFolder, language));
    lines.add(ScanReasonLines::Kind::Setup, beyondReachText(facts.beyondReach, language));
    // The limit matters where a port opened: elsewhere no setting would have helped.
    const bool anyOpened = std::any_of(facts.ports.begin(), facts.ports.end(),
                                       [](const ops::PortTry& port) { return !isPortProblem(port.failure.error); });
    if (facts.limit != SettingLimit::None && anyOpened && !facts.stopped) {
        const auto& parts = facts.limit == SettingLimit::BoxTicked ? BoxTickedParts[c] : LineOptionParts[c];
        lines.add(ScanReasonLines::Kind::OneSetting, parts[0] + facts.onlySetting + parts[1]);
    }
    lines.addPorts(facts.ports, language);
    return {QString::fromStdString(lines.text()), lines.leadsWithAction()};
}
