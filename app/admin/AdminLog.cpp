/*
 * Defines the administration windows' log category, which reports warnings and worse by default.
 */
#include "app/admin/AdminLog.h"

Q_LOGGING_CATEGORY(lcAdmin, "izorv.admin", QtWarningMsg)
