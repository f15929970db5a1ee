#pragma once
// Logging category of the device card and its attachments.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCard)
