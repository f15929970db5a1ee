#pragma once
// Logging of the database layer (izorv.db): warnings on by default, the rest switchable
// with QT_LOGGING_RULES. Statements are logged with their placeholders, never with values.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
