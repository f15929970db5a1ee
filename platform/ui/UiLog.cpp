/*
 * Defines lcUi for the UI layer; by default it passes warnings and worse.
 */
#include "platform/ui/UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "izorv.ui", QtWarningMsg)
