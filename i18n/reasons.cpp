/*
 * Turns a link failure, the scan's progress, the way COM numbers are given and three fixed
 * messages into QStrings in one of three languages. Every function first passes the language
 * through column, which falls back to English, and then picks that language's row from a constant
 * table. The progress and numbering texts are put together from fixed parts with numbers or the
 * configuration folder between them. reasonText hands the work to failureText.
 */
#include "i18n/reasons.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "base/line_settings.h"
#include "i18n/failures.h"
#include "ports/com_numbering.h"

namespace {

// The tables below have one row per language, so their row count must match FailureLanguages, the
// count the failure texts use.
constexpr int Languages = FailureLanguages;

// One text in English, simplified and traditional Chinese.
using Text = std::array<const char*, Languages>;

// The parts around the four numbers of the scan's progress, in their order.
constexpr std::array<std::array<const char*, 5>, Languages> ProgressParts = {{
    {"COM ", " of ", ", setting ", " of ", ""},
    {"第 ", " 个串口（共 ", " 个），第 ", " 种通讯设定（共 ", " 种）"},
    {"第 ", " 個串口（共 ", " 個），第 ", " 種通訊設定（共 ", " 種）"},
}};

// The port list's first line, around the configuration folder.
constexpr std::array<std::array<const char*, 4>, Languages> NumberingParts = {{
    {"COM ports by hand: the links in ", "COM ports as the system numbers them",
     "COM ports numbered automatically, kept in ", "COM ports numbered automatically; none is kept yet"},
    {"串口号由手动指定：", "串口号由系统编排", "串口号自动编排，记录于 ", "串口号自动编排；尚未记录任何串口号"},
    {"串口號由手動指定：", "串口號由系統編排", "串口號自動編排，記錄於 ", "串口號自動編排；尚未記錄任何串口號"},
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

const Text NoPorts = {
    "no serial ports found: plug in the serial adapter and list again, or add a port behind a network device "
    "server with qx530ctl ports add COMn URL",
    "找不到串口：请插上串口转接器后再列一次，或用 qx530ctl ports add COMn URL 加入网络设备服务器上的串口",
    "找不到串口：請插上串列轉接器後再列一次，或用 qx530ctl ports add COMn URL 加入網路裝置伺服器上的串口",
};

const Text NoNumberedPort = {
    "no serial port has a COM number from 1 to 16: plug in the serial adapter and scan again; "
    "qx530ctl ports lists the ports this machine has",
    "1 到 16 号串口都没有对应的设备：请插上串口转接器后再扫描一次；qx530ctl ports 会列出本机的串口",
    "1 到 16 號串口都沒有對應的裝置：請插上串列轉接器後再掃描一次；qx530ctl ports 會列出本機的串口",
};

// Any number outside 0 to Languages-1 reads as English: -1 and 5 both give column 0.
int column(int language) { return language >= 0 && language < Languages ? language : 0; }

}  // namespace

QString reasonText(const LinkFailure& failure, int language) {
    // Nothing failed gives an empty QString, so a caller can test isEmpty() instead of asking the
    // failure again.
    if (!failure.failed()) return {};
    // The true flag appears to ask for advice: addPorts in scan_summary.cpp passes false only for
    // a missing port, which is told without advice, and the header promises what to do.
    return QString::fromStdString(failureText(failure, language, true));
}

QString scanProgressText(int comNo, int settingNo, int language) {
    const auto& parts = ProgressParts[std::size_t(column(language))];
    // The port count is derived from the first and last COM number, not stored. With COM1 to COM16
    // and twelve settings, comNo 7 and settingNo 3 give "COM 7 of 16, setting 3 of 12".
    const int numbers[] = {comNo, LastComNumber - FirstComNumber + 1, settingNo, LineSettingsCount};
    std::string text = parts[0];
    // The five parts sit around four numbers: parts[0] comes first, then each number is followed
    // by parts[i + 1]. The English row ends with an empty part, while the Chinese rows close with
    // a unit.
    for (std::size_t i = 0; i < 4; ++i) text += std::to_string(numbers[i]) + parts[i + 1];
    return QString::fromStdString(text);
}

QString portNumberingText(PortNumbering numbering, const std::string& configDir, int language) {
    const auto& parts = NumberingParts[std::size_t(column(language))];
    switch (numbering) {
    // The folder is joined with a literal "/", so a configDir that ends in a slash gives a doubled
    // slash.
    case PortNumbering::ByHand: return QString::fromStdString(parts[0] + configDir + "/ports");
    case PortNumbering::BySystem: return QString::fromUtf8(parts[1]);
    case PortNumbering::AutomaticNoneKept: return QString::fromUtf8(parts[3]);
    // Automatic leaves the switch so that its path is built on the last line. Any value with no
    // case of its own also ends there.
    case PortNumbering::Automatic: break;
    }
    return QString::fromStdString(parts[2] + configDir + "/com-numbers");
}

// These three messages take no numbers, so they are returned as the stored UTF-8 text.
QString noPortsText(int language) { return QString::fromUtf8(NoPorts[std::size_t(column(language))]); }

QString noNumberedPortText(int language) {
    return QString::fromUtf8(NoNumberedPort[std::size_t(column(language))]);
}

QString noDisplayText(int language) { return QString::fromUtf8(NoDisplay[std::size_t(column(language))]); }
