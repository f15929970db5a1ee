/*
 * Defines izorv.reports, with messages below warnings off by default.
 */
#include "app/reports/ReportsLog.h"

Q_LOGGING_CATEGORY(lcReports, "izorv.reports", QtWarningMsg)
