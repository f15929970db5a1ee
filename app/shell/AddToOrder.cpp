/*
 * Appends the device list's current device to the grid of the open new order and then refreshes
 * the order. The service code and the maker id are turned into their names through one-row
 * read-only look-ups on the main connection. When the device is already in the grid, it is added a
 * second time only if the user answers Yes. The order animation runs only when one is installed in
 * Neighbours.
 */
#include "app/shell/AddToOrder.h"

#include "app/core/WarningTone.h"
#include "app/shell/Neighbours.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/ui/MsgBox.h"

namespace izorv::shell {

namespace {

// Null and Empty both give an empty QString; any other value goes through toString.
QString textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? QString() : v.toString(); }

// The first column of the first row of a one-value look-up, "" when there is none.
QString lookUp(const QString& sql, const vb::Variant& key) {
  // A forward-only, read-only recordset is enough because only the first column of the first row
  // is read; it is closed before the value is returned.
  const auto rs = db::DbGateway::MainConnection()->OpenRecordset(sql, {key}, db::CursorType::ForwardOnly,
                                                                 db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  const QString value = rs->isEOF() ? QString() : textOf(rs->field(0).Value());
  rs->Close();
  return value;
}

}  // namespace

void AddToOrder() {
  IOrderWindow* order = Neighbours::newOrder();
  IDeviceList* list = Neighbours::deviceList();
  // The command does nothing, without a message, when no order window is loaded, no device list is
  // installed or the list has no rows.
  if (!order || !order->Loaded() || !list || list->Rows() <= 0) return;
  const vb::Variant idValue = list->Field(QStringLiteral("Id"));
  // A current row with a null or empty Id is not added; it is never turned into device 0.
  if (idValue.isNull() || idValue.isEmpty()) return;
  const long id = idValue.toLong();

  // Only the first matching row triggers the question. No, the default button, leaves the order
  // unchanged, while Yes leaves the loop and a second row for the same device is appended.
  for (const OrderDeviceRow& row : order->Rows()) {
    if (row.Id_z != id) continue;
    WarningTone();
    if (ui::MsgBox(QStringLiteral("Zařízení již je v objednávce uvedeno. Přidat ještě jednou ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                   QStringLiteral("Tvorba objednávky")) != ui::vbYes)
      return;
    break;
  }

  OrderDeviceRow row;
  row.Id_z = id;
  // The ordered service starts as the device's next planned one; the user may change it.
  const QString typ = textOf(list->Field(QStringLiteral("TypUdrzby"))).trimmed();
  if (!typ.isEmpty())
    row.TypUdrzby = lookUp(QStringLiteral("SELECT Nazev FROM C_Servisy WHERE Kod = ?"), vb::Variant(typ));
  row.Nazev = textOf(list->Field(QStringLiteral("Nazev")));
  row.Typ = textOf(list->Field(QStringLiteral("Typ")));
  const vb::Variant vyrobce = list->Field(QStringLiteral("Vyrobce"));
  // A null or empty maker becomes key 0. The look-up then gives "" unless C_Organ has a row with
  // Id 0.
  row.Vyrobce = lookUp(QStringLiteral("SELECT Nazev FROM C_Organ WHERE Id = ?"),
                       vb::Variant(int32_t(vyrobce.isNull() || vyrobce.isEmpty() ? 0 : vyrobce.toLong())));
  row.InvCis = textOf(list->Field(QStringLiteral("InvCis")));
  order->AppendRow(row);
  order->Refresh();
  // The animation runs after the row is appended and the grid refreshed, and only when an
  // IOrderAnimation is installed.
  if (IOrderAnimation* animation = Neighbours::orderAnimation()) animation->Run();
}

}  // namespace izorv::shell
