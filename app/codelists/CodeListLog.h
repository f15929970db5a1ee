#pragma once
// Logging of the code lists (izorv.codelists): warnings on by default, the rest switchable with
// QT_LOGGING_RULES. Whatever is caught and not shown to the user is logged here.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCodeLists)
