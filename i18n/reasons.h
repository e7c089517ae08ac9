#pragma once
// The reason of a failure as the person reads it, in the window's three
// languages (0 English, 1 simplified, 2 traditional Chinese).
#include <QString>
#include <vector>

#include "link/link_error.h"
#include "ops/sequences.h"

QString reasonText(const LinkFailure& failure, int language);
// "COM 7 of 16, setting 3 of 12"
QString scanProgressText(int comNo, int settingNo, int language);
// One line per COM number of a scan that found nothing, after a first line
// when the user stopped it.
QString scanSummaryText(const std::vector<ops::PortTry>& ports, bool stopped, int language);
