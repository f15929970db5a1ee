/*
 * Defines the network log category; only warnings and above show by default.
 */
#include "platform/net/NetLog.h"

Q_LOGGING_CATEGORY(lcNet, "izorv.net", QtWarningMsg)
