/*
 * Declares the core logging category, showing only warnings and worse by default.
 */
#include "app/core/CoreLog.h"

Q_LOGGING_CATEGORY(lcCore, "izorv.core", QtWarningMsg)
