#pragma once
// Logging of the library TambLibrary (izorv.lib): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLib)
