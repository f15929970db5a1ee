#pragma once
// Logging of the inspection reports (izorv.inspections): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInspections)
