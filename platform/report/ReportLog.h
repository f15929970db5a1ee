#pragma once
// Logging of the report engine (izorv.report): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReport)
