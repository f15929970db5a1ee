#pragma once
// Logging of the backup window and the import (izorv.datafiles): warnings on by default.
// Whatever is caught and not shown to the user is logged here.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDataFiles)
