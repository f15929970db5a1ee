/*
 * Defines the maintenance logging category, with warnings and above enabled by default.
 */
#include "app/servicing/maintenance/MaintenanceLog.h"
Q_LOGGING_CATEGORY(lcMaint, "izorv.maintenance", QtWarningMsg)
