#pragma once
// Logging of the input box library (izorv.inputbox): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcInputBox)
