/*
 * Defines izorv.orders; debug and info messages stay off unless the logging rules enable them.
 */
#include "app/orders/OrdersLog.h"

Q_LOGGING_CATEGORY(lcOrders, "izorv.orders", QtWarningMsg)
