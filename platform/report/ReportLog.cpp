/*
 * Defines the report logging category; warnings and above print by default.
 */
#include "platform/report/ReportLog.h"

Q_LOGGING_CATEGORY(lcReport, "izorv.report", QtWarningMsg)
