/*
 * Saves a device's pending maintenance inside one transaction guard, which is committed only at
 * the end. The records and spare parts are sent before the order statements run, so SettleOrders
 * sees the saved records. The plans are sent before PlansOf reads them, so the next maintenance
 * reflects the edits.
 */
#include "app/servicing/maintenance/MaintenanceSave.h"

#include "app/servicing/maintenance/OrderStates.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"

namespace izorv::servicing {

SavedDevice WriteMaintenance(db::DbConnection& conn, long idZarizeni, PendingMaintenance& pending, const QDate& today) {
  const vb::Variant id(static_cast<int32_t>(idZarizeni));
  SavedDevice saved;
  // A throw anywhere before commit leaves the guard uncommitted.
  db::TransactionGuard tx(conn);
  if (pending.records) pending.records->UpdateBatch(db::adAffectAll);
  for (const auto& parts : pending.spareParts)
    if (parts) parts->UpdateBatch(db::adAffectAll);
  for (const vb::Variant& deleted : pending.deletedIds)
    conn.Execute(QStringLiteral("DELETE FROM NahrDily WHERE Id_z = ? AND Id_Servisu = ?"), {id, deleted});

  // This must follow the records batch, because the order statements read Servisy.
  SettleOrders(conn, idZarizeni, today);
  // The flag is read after the orders are settled, so it reflects their new states.
  saved.JeObjednavka = OpenOrderFlag(conn, idZarizeni);
  conn.Execute(QStringLiteral("UPDATE Zarizeni SET JeObjednavka = ? WHERE Id = ?"),
               {vb::Variant(static_cast<int16_t>(saved.JeObjednavka)), id});

  if (pending.plans) {
    pending.plans->UpdateBatch(db::adAffectAll);
    saved.planned = true;
    // This is read from the plans just sent, through a clone, so the caller's plan cursor is not
    // moved.
    saved.next = NextMaintenance(PlansOf(*pending.plans));
    conn.Execute(
        QStringLiteral("UPDATE Zarizeni SET DUdrzby = ?, TypUdrzby = ? WHERE Id = ?"),
        {saved.next.date ? vb::Variant(*saved.next.date) : vb::Variant::Null(), vb::Variant(saved.next.Typ), id});
  }
  tx.commit();
  return saved;
}

QString SaveFailedMessage() { return QStringLiteral("Při ukládání změn došlo k chybě."); }

}  // namespace izorv::servicing
