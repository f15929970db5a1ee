#pragma once
// Logging of the platform's user-interface layer (izorv.ui): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)
