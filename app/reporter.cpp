// Where the reason of a failure reaches the person: beside the specified
// texts, in the status panel's tooltip and accessible description.
#include <QLabel>
#include <QToolTip>

#include <algorithm>

#include "app/frm_module.h"
#include "i18n/reasons.h"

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
    const QString reason = reasonText(failure, session_.LanguageNo);
    setPanelNote(pnMsg, reason);
    // A problem of the machine is shown at once: the person can act on it,
    // where a silent controller only needs another look at the cable.
    if (isPortProblem(failure.error) && isVisible())
        QToolTip::showText(pnMsg->mapToGlobal(QPoint(0, pnMsg->height())), reason, pnMsg);
}

void TfrmModule::showNote(const QString& note) { setPanelNote(pnMsg, note); }

void TfrmModule::clearReason() {
    setPanelNote(pnMsg, QString());
    QToolTip::hideText();
}

void TfrmModule::showScanProgress(int comNo, int settingNo) {
    setPanelNote(pnMsg, scanProgressText(comNo, settingNo, session_.LanguageNo));
}

void TfrmModule::endScanProgress() { setPanelNote(pnMsg, QString()); }

void TfrmModule::showScanFailures(const std::vector<ops::PortTry>& ports, bool stopped) {
    const QString summary = scanSummaryText(ports, stopped, session_.LanguageNo);
    setPanelNote(pnMsg, summary);
    const bool machineProblem = std::any_of(ports.begin(), ports.end(), [](const ops::PortTry& port) {
        return isPortProblem(port.failure.error) && port.failure.error != LinkError::NoSuchPort;
    });
    if (machineProblem && isVisible())
        QToolTip::showText(pnMsg->mapToGlobal(QPoint(0, pnMsg->height())), summary, pnMsg);
}
