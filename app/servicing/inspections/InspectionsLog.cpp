/*
 * Defines the inspections logging category, with warnings and above enabled by default.
 */
#include "app/servicing/inspections/InspectionsLog.h"

Q_LOGGING_CATEGORY(lcInspections, "izorv.inspections", QtWarningMsg)
