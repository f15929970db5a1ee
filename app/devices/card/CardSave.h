#pragma once
// The database side of the device card's save: the device row, its plans, handover
// participants and accessories written in one transaction.
//
// Inside that transaction a new or copied card takes its number from the series
// IdZarizeni (skipping numbers whose row exists already), takes the card lock (another
// user's card of that number refuses the save, the number staying used), computes the
// inventory number and inserts the row; an existing card first checks that the columns it
// writes still hold what it loaded, so that a stale card never overwrites a newer save
// made by another window or workstation. Any other failure rolls everything back: the
// series, the lock, the rows, and the grids' recordsets keep their pending rows.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

#include "platform/vbrt/Variant.h"

namespace db {
class DbConnection;
class Recordset;
}  // namespace db

namespace izorv::card {

// A device row by column name (names as the data file reports them).
using DeviceRow = QHash<QString, vb::Variant>;
// Columns and the values to store, in statement order.
using ColumnValues = QList<QPair<QString, vb::Variant>>;

// Reads the device row; empty when there is none.
DeviceRow ReadDeviceRow(db::DbConnection& conn, long id);

// The next inventory number: the greatest of the stored numbers that consist of digits
// only, plus one; 0 when there is none.
long long NextInventoryNumber(db::DbConnection& conn);

// 1 when the device has an item not yet done on an order that is neither done nor
// cancelled, else 0.
int OpenOrderFlag(db::DbConnection& conn, long id);

struct CardSaveInput {
  int novyZaznam = 0;   // 0 existing device, 1 new card, 2 copy
  long idZarizeni = 0;  // the existing device (novyZaznam 0)
  DeviceRow loaded;     // the device row as the card loaded or last saved it
  ColumnValues first;   // evidence, plan and location columns
  ColumnValues second;  // handover and economic columns; written when writeSecond
  bool writeSecond = false;
  long sekce = 0;                               // section Id, 0 for none (checked against S_Sekce)
  std::shared_ptr<db::Recordset> plans;         // Plany rows (Id_z set by the save)
  std::shared_ptr<db::Recordset> accessories;   // Prislus rows, null while not loaded
  std::shared_ptr<db::Recordset> participants;  // Prejali rows, null while not loaded
};

struct CardSaveResult {
  enum Outcome {
    Saved,
    NoSeries,     // the series IdZarizeni is missing
    Collision,    // the number taken is another user's card (lockHolder), or no free number could be had
    Stale,        // the device row changed since the card loaded it
    Gone,         // the device row was deleted meanwhile
    SectionGone,  // the chosen section was deleted meanwhile
    Failed,       // a database error (error holds its text)
  };
  Outcome outcome = Failed;
  long id = 0;         // the device's identifier after the save
  QString invCis;      // the inventory number given to a new device
  QString lockHolder;  // Collision: the user who holds the card of the number taken
  QString error;
  DeviceRow row;  // the device row as stored by the save
};

// Writes the card. Never raises: database errors come back as Failed (and are logged).
CardSaveResult SaveDeviceCard(db::DbConnection& conn, const QString& login, const CardSaveInput& in);

// The rows of an ordered child table (Prislus, Prejali) of one device numbered 1, 2, 3, ...
// in their order; rows that keep their number are not written.
void RenumberRows(db::DbConnection& conn, const QString& table, long id);

}  // namespace izorv::card
