// Where the reason of a failure reaches the person: beside the specified
// texts, in the status panel's tooltip and accessible description.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

#include "app/frm_module.h"
#include "base/config_directory.h"
#include "base/line_settings.h"
#include "i18n/reasons.h"
#include "i18n/scan_summary.h"
#include "ports/com_map.h"

namespace {

void setPanelNote(QLabel* panel, const QString& note) {
    panel->setToolTip(note);
    panel->setAccessibleDescription(note);
}

}  // namespace

void TfrmModule::showReason(const LinkFailure& failure) {
    if (!failure.failed()) {
        clearReason();
        return;
    }
    const QString reason = reasonText(failure, session_.languageNo());
    setPanelNote(pnMsg, reason);
    // A problem of the machine is shown at once: the person can act on it,
    // where a silent controller only needs another look at the cable.
    if (isPortProblem(failure.error)) popUpNote(reason);
}

void TfrmModule::showNote(const QString& note) { setPanelNote(pnMsg, note); }

void TfrmModule::clearReason() {
    setPanelNote(pnMsg, QString());
    QToolTip::hideText();
}

void TfrmModule::showScanProgress(int comNo, int settingNo) {
    setPanelNote(pnMsg, scanProgressText(comNo, settingNo, session_.languageNo()));
}

void TfrmModule::endScanProgress() { setPanelNote(pnMsg, QString()); }

void TfrmModule::showScanFailures(const std::vector<ops::PortTry>& ports, bool stopped) {
    ScanSummaryFacts facts;
    facts.ports = ports;
    facts.stopped = stopped;
    if (chkLock->isChecked()) {
        facts.limit = SettingLimit::BoxTicked;
        facts.onlySetting = LineSettings[session_.storedPlace().lineIndex];
    }
    facts.beyondReach = portsBeyondReach(ComPortMap(configDirectory()).view(DiscoveryDetail::Names).devices);
    const ScanSummary summary = scanSummary(facts, session_.languageNo());
    setPanelNote(pnMsg, summary.text);
    if (summary.leadsWithAction) popUpNote(summary.text);
}

void TfrmModule::popUpNote(const QString& note) {
    if (note.isEmpty() || !isVisible()) return;
    const QScreen* screen = this->screen();
    if (!screen) return;
    // The tip's size as QToolTip will lay it out: its font, plain lines, and
    // its frame and margin on every side.
    const int frame = style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, this) + 1;
    const QSize text = QFontMetrics(QToolTip::font()).size(0, note);
    const QSize tip = text + QSize(2 * frame + 4, 2 * frame + 4);
    const QRect window = frameGeometry();
    const QRect room = screen->availableGeometry();
    QPoint topLeft(std::max(window.left(), room.left()), 0);
    if (window.top() - tip.height() >= room.top()) topLeft.setY(window.top() - tip.height());
    else if (window.bottom() + 1 + tip.height() <= room.bottom()) topLeft.setY(window.bottom() + 1);
    else return;
    // QToolTip puts the tip this far below and right of the point it is given.
    const QPoint cursorOffset(2, 16);
    QToolTip::showText(topLeft - cursorOffset, note, pnMsg);
}

bool TfrmModule::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnMsg && event->type() == QEvent::ToolTip) {
        popUpNote(pnMsg->toolTip());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
