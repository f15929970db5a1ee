/*
 * Defines the library's logging category; messages below warning are off by default.
 */
#include "Moduly/Library/LibraryLog.h"

Q_LOGGING_CATEGORY(lcLib, "izorv.lib", QtWarningMsg)
