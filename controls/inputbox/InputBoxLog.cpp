/*
 * Defines the input box log category, with warnings and above enabled by default.
 */
#include "controls/inputbox/InputBoxLog.h"

Q_LOGGING_CATEGORY(lcInputBox, "izorv.inputbox", QtWarningMsg)
