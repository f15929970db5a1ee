#pragma once
// Logging category of the maintenance records, their save and the plans pop-up.
#include <QLoggingCategory>
Q_DECLARE_LOGGING_CATEGORY(lcMaint)
