#pragma once
// The states of the service orders that follow from a device's maintenance records.
//
// An order item (ObjZarizeni) of the device is done exactly when a record of the same
// device and type names the item's order; items of finished orders ('V') are never
// touched. An order with an item of the device that is neither cancelled ('S') nor finished
// becomes finished (dated today) when all its items, of every device, are done, 'Z' when
// some are, ' ' otherwise. The statements run on the caller's connection, inside the
// caller's transaction; every value is bound.
#include <QDate>

namespace db {
class DbConnection;
}

namespace izorv::servicing {

// The statements in the order they run (reset items, settle items, reset orders, finished
// orders, orders in progress); each takes the device Id as its last parameter, the
// finished-orders statement today's date as its first. Exposed for the query-plan check.
const char* const* OrderStatementTexts();
inline constexpr int kOrderStatementCount = 5;

// Brings the device's order items and orders into line with its records.
void SettleOrders(db::DbConnection& conn, long idZarizeni, const QDate& today);

// 1 when the device has an item not done on an order neither finished nor cancelled, else 0.
int OpenOrderFlag(db::DbConnection& conn, long idZarizeni);

}  // namespace izorv::servicing
