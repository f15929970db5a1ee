/*
 * Defines the izorv.db category with warnings and above on by default.
 */
#include "platform/db/DbLog.h"

Q_LOGGING_CATEGORY(lcDb, "izorv.db", QtWarningMsg)
