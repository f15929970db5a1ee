/*
 * Defines the card's logging category, which by default logs warnings and above only.
 */
#include "app/devices/card/CardLog.h"

Q_LOGGING_CATEGORY(lcCard, "izorv.card", QtWarningMsg)
