#pragma once
// Logging of the device register list and its windows (izorv.list): warnings on by default,
// the rest switchable with QT_LOGGING_RULES. Whatever is caught and not shown to the user
// is logged here.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcList)
