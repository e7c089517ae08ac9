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
