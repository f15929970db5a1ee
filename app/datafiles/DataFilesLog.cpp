/*
 * Debug and info messages of izorv.datafiles stay off unless logging rules enable them.
 */
#include "app/datafiles/DataFilesLog.h"

Q_LOGGING_CATEGORY(lcDataFiles, "izorv.datafiles", QtWarningMsg)
