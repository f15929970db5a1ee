#pragma once
// Logging of the service orders (izorv.orders): warnings on by default.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)
