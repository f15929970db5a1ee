#pragma once
// The save of a device's maintenance records: the records, their spare parts, the spare
// parts of deleted records, the order states, the device's open-order flag and, when the
// device has plans, the plans and the next maintenance, all in one transaction.
//
// The row sets are batch row sets of the connection: their pending rows are sent inside the
// transaction, and a rollback gives every sent row its pending state back, so that after a
// failure nothing is written and a second save sends everything again.
#include "app/servicing/PlanDates.h"
#include "platform/vbrt/Variant.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace db {
class DbConnection;
class Recordset;
}  // namespace db

namespace izorv::servicing {

// What the records window holds pending.
struct PendingMaintenance {
  std::shared_ptr<db::Recordset> records;                    // Servisy of the device
  QMap<QString, std::shared_ptr<db::Recordset>> spareParts;  // NahrDily, by the record's Id as text
  QList<vb::Variant> deletedIds;                             // records whose deletion was confirmed
  std::shared_ptr<db::Recordset> plans;                      // Plany; nullptr when the device has none
};

// What the save wrote on the device row.
struct SavedDevice {
  int JeObjednavka = 0;
  bool planned = false;  // the device has plans, so `next` was written
  NextDue next;
};

// Writes everything pending and commits. Raises (after the rollback) on any failure; the
// row sets then still hold every change. `spareParts` is left to the caller, which empties
// it after a successful save.
SavedDevice WriteMaintenance(db::DbConnection& conn, long idZarizeni, PendingMaintenance& pending, const QDate& today);

// "Při ukládání změn došlo k chybě."
QString SaveFailedMessage();

}  // namespace izorv::servicing
