#include "i18n/reasons.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/line_settings.h"
#include "i18n/failures.h"
#include "link/com_numbering.h"

namespace {

constexpr int Languages = FailureLanguages;

// One text in English, simplified and traditional Chinese.
using Text = std::array<const char*, Languages>;

const Text ScanStopped = {"Scan stopped", "扫描已停止", "掃描已停止"};

// The parts around the four numbers of the scan's progress, in their order.
constexpr std::array<std::array<const char*, 5>, Languages> ProgressParts = {{
    {"COM ", " of ", ", setting ", " of ", ""},
    {"第 ", " 个串口（共 ", " 个），第 ", " 种通讯设定（共 ", " 种）"},
    {"第 ", " 個串口（共 ", " 個），第 ", " 種通訊設定（共 ", " 種）"},
}};

// The port list's first line, around the configuration folder.
constexpr std::array<std::array<const char*, 3>, Languages> NumberingParts = {{
    {"COM ports by hand: the links in ", "COM ports as the system numbers them",
     "COM ports numbered automatically, kept in "},
    {"串口号由手动指定：", "串口号由系统编排", "串口号自动编排，记录于 "},
    {"串口號由手動指定：", "串口號由系統編排", "串口號自動編排，記錄於 "},
}};

// Around the folder ports/ of a map by hand with no link in it.
constexpr std::array<std::array<const char*, 2>, Languages> EmptyManualMapParts = {{
    {"The folder ", "/ports is empty, so no serial port has a COM number: remove the folder to number the "
                    "machine's ports automatically, or put a link COMn to a device in it."},
    {"文件夹 ", "/ports 是空的，因此没有串口获得串口号：请删除该文件夹，让本机的串口自动编号，"
               "或在其中放入指向设备的链接 COMn。"},
    {"資料夾 ", "/ports 是空的，因此沒有串口獲得串口號：請刪除該資料夾，讓本機的串口自動編號，"
               "或在其中放入指向裝置的連結 COMn。"},
}};

const Text NoDisplay = {
    "qx530config: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "Start it in a desktop session, or use qx530ctl, which does the same work without a display "
    "(qx530ctl scan, qx530ctl --help).\n",
    "qx530config：没有可以显示窗口的显示器（DISPLAY 与 WAYLAND_DISPLAY 均未设定）。\n"
    "请在桌面会话中启动它，或使用不需要显示器、功能相同的 qx530ctl（qx530ctl scan、qx530ctl --help）。\n",
    "qx530config：沒有可以顯示視窗的顯示器（DISPLAY 與 WAYLAND_DISPLAY 皆未設定）。\n"
    "請在桌面工作階段中啟動它，或使用不需要顯示器、功能相同的 qx530ctl（qx530ctl scan、qx530ctl --help）。\n",
};

const Text NoPorts = {"no serial ports found", "找不到串口", "找不到串口"};

int column(int language) { return language >= 0 && language < Languages ? language : 0; }

}  // namespace

QString reasonText(const LinkFailure& failure, int language) {
    if (!failure.failed()) return {};
    return QString::fromStdString(failureText(failure, language, true));
}

QString scanProgressText(int comNo, int settingNo, int language) {
    const auto& parts = ProgressParts[std::size_t(column(language))];
    const int numbers[] = {comNo, LastComNumber - FirstComNumber + 1, settingNo, LineSettingsCount};
    std::string text = parts[0];
    for (std::size_t i = 0; i < 4; ++i) text += std::to_string(numbers[i]) + parts[i + 1];
    return QString::fromStdString(text);
}

QString scanSummaryText(const std::vector<ops::PortTry>& ports, bool stopped, int language) {
    // The last failure of each COM number, in the order the numbers were first tried.
    std::vector<ops::PortTry> lines;
    for (const ops::PortTry& tried : ports) {
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [&](const ops::PortTry& l) { return l.comNo == tried.comNo; });
        if (line == lines.end()) {
            lines.push_back(tried);
        } else if (tried.failure.failed()) {
            line->failure = tried.failure;
        }
    }
    std::string text = stopped ? ScanStopped[std::size_t(column(language))] : "";
    for (ops::PortTry& line : lines) {
        line.failure.comNo = line.comNo;
        if (!text.empty()) text += '\n';
        text += failureText(line.failure, language, line.failure.error != LinkError::NoSuchPort);
    }
    return QString::fromStdString(text);
}

QString portNumberingText(PortNumbering numbering, const std::string& configDir, int language) {
    const auto& parts = NumberingParts[std::size_t(column(language))];
    switch (numbering) {
    case PortNumbering::ByHand: return QString::fromStdString(parts[0] + configDir + "/ports");
    case PortNumbering::BySystem: return QString::fromUtf8(parts[1]);
    case PortNumbering::Automatic: break;
    }
    return QString::fromStdString(parts[2] + configDir + "/com-numbers");
}

QString noPortsText(int language) { return QString::fromUtf8(NoPorts[std::size_t(column(language))]); }

QString emptyManualMapText(const std::string& configDir, int language) {
    const auto& parts = EmptyManualMapParts[std::size_t(column(language))];
    return QString::fromStdString(parts[0] + configDir + parts[1]);
}

QString noDisplayText(int language) { return QString::fromUtf8(NoDisplay[std::size_t(column(language))]); }
