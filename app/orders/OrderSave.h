#pragma once
// The rules behind the service order windows, without a window: checking a new order,
// writing it, recomputing the devices' open-order flag and the order documents the program
// may delete.
//
// Every value goes into the statements bound; identifiers are 32-bit. Writers run inside
// one db::TransactionGuard: all or nothing.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/vbrt/Variant.h"

namespace db {
class DbConnection;
}

namespace izorv::orders {

// The caption of the new order window; its messages are titled so.
QString NewOrderCaption();
// "Při ukládání změn došlo k chybě.": a save that was rolled back.
QString SaveFailedMessage();

// The widths of the order's text columns.
inline constexpr int kCisloWidth = 40;
inline constexpr int kSouborWidth = 100;

// One row of the new order's grid: the device and the name of the ordered service type.
struct OrderItem {
  long Id_z = 0;
  QString TypUdrzby;
};

// The order's head as the window holds it.
struct OrderHead {
  QString Cislo;
  QString Datum;  // as typed
  long IdOrg = 0;
  QString NazevOrg;
  QString Soubor;
};

// Where a refused save puts the focus.
enum class CheckFocus { None, Orderer, Datum, Cislo, Doklad, Grid };

struct CheckResult {
  QString message;  // empty: the order may be written
  CheckFocus focus = CheckFocus::None;
  int row = 0;  // the grid row (from 1) for CheckFocus::Grid
  bool ok() const { return message.isEmpty(); }
};

// The checks of the save before anything is written, in this order: the orderer (an
// empty value), the date (a text the Czech profile cannot read as a date), the number (over
// 40 characters), the document (over 100 characters, or a path where no file is), then each
// row in grid order: no type, a type the code list does not know, the same device and
// type as an earlier row. typeCodes receives the code of each row's type (the lowest code
// of that name).
CheckResult CheckOrder(db::DbConnection& conn, const QString& ordererValue, const OrderHead& head,
                       const QList<OrderItem>& items, QStringList* typeCodes);

// The date of the order as the database stores it; none for a text that is no date.
std::optional<QDate> OrderDate(const QString& text);

// Writes the order in one transaction: the next number of the series IdObj (created with 1
// when missing), the order row (open, Poznamka and Stav one blank), one item per row
// (pending, Id_servisu 0) and JeObjednavka 1 for each device. Returns the order's Id. Any
// failure raises, and then nothing of it stays in the data file.
long WriteOrder(db::DbConnection& conn, const OrderHead& head, const QList<OrderItem>& items,
                const QStringList& typeCodes);

// 1 when the device has an item not done on an order neither done nor cancelled, else 0.
int OpenOrderFlag(db::DbConnection& conn, long idZ);
// Sets JeObjednavka of each device by OpenOrderFlag, once per device, on the caller's
// connection and transaction.
void RecomputeOrderFlags(db::DbConnection& conn, const QList<long>& devices);

// The devices of an order (ObjZarizeni.Id_z, each once).
QList<long> OrderDevices(db::DbConnection& conn, long idObj);
// True when some item of the order is done.
bool HasDoneItem(db::DbConnection& conn, long idObj);

// The order states: the caption of a stored state ("" open gives " ", Z "Zpracovávaná", V
// "Vyřízená", S "Stornovaná"; trimmed, case ignored; any other value "").
QString OrderStateText(QStringView stav);

// Which commands of the order overview a row allows.
struct OrderMenuState {
  bool detail = false;
  bool document = false;
  bool done = false;
  bool reopen = false;
  bool cancel = false;
  bool remove = false;
};
OrderMenuState OrderMenu(bool hasRows, const QString& stav, const QString& soubor);

// An order's document is the program's to delete only when it lies inside the data folder
// (the folder itself, any depth, links resolved); any other file stays where it is.
bool DocumentOwned(const QString& path, const QString& dataFolder);
// Deletes the owned documents among paths that still exist; returns those that could not
// be deleted. Files outside the data folder are left and not returned.
QStringList DeleteOwnedDocuments(const QStringList& paths, const QString& dataFolder);

}  // namespace izorv::orders
