#pragma once
// Logging of the program's reports (izorv.reports): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReports)
