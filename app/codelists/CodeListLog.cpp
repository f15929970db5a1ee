/*
 * Defines the izorv.codelists category, showing warnings and above by default.
 */
#include "app/codelists/CodeListLog.h"

Q_LOGGING_CATEGORY(lcCodeLists, "izorv.codelists", QtWarningMsg)
