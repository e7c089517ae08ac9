#include "i18n/reasons.h"

#include <QStringList>

// Placeholder texts in English until the translated table lands.
QString reasonText(const LinkFailure& failure, int /*language*/) {
    return QString::fromStdString(describeFailure(failure));
}

QString scanProgressText(int comNo, int settingNo, int /*language*/) {
    return QStringLiteral("COM %1 of 16, setting %2 of 12").arg(comNo).arg(settingNo);
}

QString scanSummaryText(const std::vector<ops::PortTry>& ports, bool stopped, int language) {
    QStringList lines;
    if (stopped) lines << QStringLiteral("Scan stopped");
    for (const ops::PortTry& port : ports) {
        LinkFailure failure = port.failure;
        failure.comNo = port.comNo;
        if (!failure.failed()) failure.error = LinkError::NoReply;
        lines << reasonText(failure, language);
    }
    return lines.join(QLatin1Char('\n'));
}
