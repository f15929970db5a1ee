/*
 * Defines the inspection log category, which shows warnings and worse by default.
 */
#include "app/servicing/revize/RevizeLog.h"

Q_LOGGING_CATEGORY(lcInspections, "izorv.inspections", QtWarningMsg)
