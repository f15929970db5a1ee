/*
 * Defines the shell's log category, which shows only warnings and above by default.
 */
#include "app/shell/ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "izorv.shell", QtWarningMsg)
