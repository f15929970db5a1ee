/*
 * Defines the izorv.list category, whose messages below warning level start disabled.
 */
#include "app/devices/list/ListLog.h"

Q_LOGGING_CATEGORY(lcList, "izorv.list", QtWarningMsg)
