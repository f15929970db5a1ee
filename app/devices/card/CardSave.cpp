#include "app/devices/card/CardSave.h"

#include <QSet>
#include <QStringList>

#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/devices/card/CardLog.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::card {

namespace {

const QString kSeries = QStringLiteral("IdZarizeni");
// A new card gives up after this many numbers that are taken already (a series far behind
// the data): the user is told of a collision and may try again.
constexpr int kNumberAttempts = 1000;

vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

bool rowExists(db::DbConnection& conn, const QString& sql, long id) {
  return !conn.OpenRecordset(sql, {idValue(id)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly,
                             db::CursorLocation::Server, 1)
              ->isEOF();
}

QString updateStatement(const ColumnValues& values) {
  QStringList sets;
  for (const auto& [column, value] : values) sets << column + QStringLiteral(" = ?");
  return QStringLiteral("UPDATE Zarizeni SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE Id = ?");
}

void runUpdate(db::DbConnection& conn, const ColumnValues& values, long id) {
  if (values.isEmpty()) return;
  QList<vb::Variant> params;
  for (const auto& [column, value] : values) params << value;
  params << idValue(id);
  conn.Execute(updateStatement(values), params);
}

// Gives every row of a child recordset the device's identifier in its key column, leaving
// rows that have it already untouched (so that an unchanged grid sends nothing).
void pointRowsAt(db::Recordset& rs, const QString& keyColumn, long id) {
  if (rs.RecordCount() <= 0) return;
  const std::shared_ptr<db::Recordset> rows = rs.Clone();
  const vb::Variant want = idValue(id);
  for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
    const vb::Variant have = rows->field(keyColumn).Value();
    if (!have.isNull() && !have.isEmpty() && have.toLong() == id) continue;
    rows->field(keyColumn).setValue(want);
    rows->Update();
  }
}

// The recordset reads the device's rows from now on (its single parameter is the Id).
void pointQueryAt(db::Recordset& rs, long id) { rs.setParameters({idValue(id)}); }

}  // namespace

DeviceRow ReadDeviceRow(db::DbConnection& conn, long id) {
  DeviceRow row;
  const auto rs =
      conn.OpenRecordset(QStringLiteral("SELECT * FROM Zarizeni WHERE Id = ?"), {idValue(id)},
                         db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  if (rs->isEOF()) return row;
  for (int i = 0; i < rs->fieldCount(); ++i) row.insert(rs->fieldInfo(i).name, rs->field(i).Value());
  return row;
}

long long NextInventoryNumber(db::DbConnection& conn) {
  // Inventory numbers are text: the greatest is taken over the numbers made of digits only,
  // by their value (with 9 and 10 stored the next is 11).
  const auto rs =
      conn.OpenRecordset(QStringLiteral("SELECT max(CAST(InvCis AS INTEGER)) FROM Zarizeni "
                                        "WHERE InvCis <> '' AND length(InvCis) <= 18 AND InvCis NOT GLOB '*[^0-9]*'"));
  const vb::Variant top = rs->field(0).Value();
  if (top.isNull() || top.isEmpty()) return 0;
  return static_cast<long long>(top.toDouble()) + 1;
}

int OpenOrderFlag(db::DbConnection& conn, long id) {
  return rowExists(conn,
                   QStringLiteral("SELECT Objednavky.Id FROM Objednavky, ObjZarizeni "
                                  "WHERE Objednavky.Id = ObjZarizeni.Id_obj AND ObjZarizeni.Id_z = ? "
                                  "AND upper(coalesce(ObjZarizeni.Stav, ' ')) <> 'V' "
                                  "AND upper(coalesce(Objednavky.Stav, ' ')) NOT IN ('V', 'S')"),
                   id)
             ? 1
             : 0;
}

void RenumberRows(db::DbConnection& conn, const QString& table, long id) {
  // Ascending: each row moves to a number no greater than its own, which the rows before it
  // have left free.
  const auto rs =
      conn.OpenRecordset(QStringLiteral("SELECT Por FROM %1 WHERE Id = ? ORDER BY Por").arg(table), {idValue(id)});
  int next = 1;
  for (; !rs->isEOF(); rs->MoveNext(), ++next) {
    const long por = rs->field(0).Value().toLong();
    if (por == next) continue;
    conn.Execute(QStringLiteral("UPDATE %1 SET Por = ? WHERE Id = ? AND Por = ?").arg(table),
                 {vb::Variant(static_cast<int16_t>(next)), idValue(id), vb::Variant(static_cast<int32_t>(por))});
  }
}

CardSaveResult SaveDeviceCard(db::DbConnection& conn, const QString& login, const CardSaveInput& in) {
  CardSaveResult result;
  try {
    db::TransactionGuard tx(conn);
    long id = in.idZarizeni;

    if (in.novyZaznam == 0) {
      const DeviceRow now = ReadDeviceRow(conn, id);
      if (now.isEmpty()) {
        result.outcome = CardSaveResult::Gone;
        return result;
      }
      // Only the columns this save writes can overwrite a newer value; the open-order flag
      // is computed anew below, and columns the card does not write (the assigned file, the
      // check-out) may change beside it.
      QSet<QString> written;
      for (const auto& [column, value] : in.first) written.insert(column.toLower());
      if (in.writeSecond)
        for (const auto& [column, value] : in.second) written.insert(column.toLower());
      for (auto it = in.loaded.cbegin(); it != in.loaded.cend(); ++it) {
        if (!written.contains(it.key().toLower())) continue;
        if (now.value(it.key()) != it.value()) {
          qCInfo(lcCard) << "device" << id << "changed meanwhile in column" << it.key();
          result.outcome = CardSaveResult::Stale;
          return result;
        }
      }
    }

    if (in.sekce != 0 && !rowExists(conn, QStringLiteral("SELECT Id FROM S_Sekce WHERE Id = ?"), in.sekce)) {
      result.outcome = CardSaveResult::SectionGone;
      return result;
    }

    ColumnValues first = in.first;
    if (in.novyZaznam != 0) {
      id = 0;
      for (int attempt = 0; attempt < kNumberAttempts && id == 0; ++attempt) {
        const std::optional<long> n = TakeSeriesNumber(conn, kSeries);
        if (!n) {
          result.outcome = CardSaveResult::NoSeries;
          return result;
        }
        // A number whose row exists (a series behind the data) is skipped: a stored device
        // is never overwritten.
        if (rowExists(conn, QStringLiteral("SELECT Id FROM Zarizeni WHERE Id = ?"), *n)) continue;
        const LockAttempt lock =
            TryAcquireLock(conn, login, QStringLiteral("Karta"), vb::Variant(static_cast<int32_t>(*n)));
        if (!lock.granted()) {
          // Another user's living session holds the card of this number: the save is refused
          // as a collision and the number stays used, so that the next try takes another.
          tx.commit();
          result.outcome = CardSaveResult::Collision;
          result.lockHolder = lock.holder;
          return result;
        }
        id = *n;
      }
      if (id == 0) {
        result.outcome = CardSaveResult::Collision;
        return result;
      }
      result.invCis = QString::number(NextInventoryNumber(conn));
      conn.Execute(QStringLiteral("INSERT INTO Zarizeni(Id, Sekce, InvCis, Zamek) VALUES (?, 0, ?, '')"),
                   {idValue(id), vb::Variant(result.invCis)});
      for (auto& [column, value] : first)
        if (column.compare(QStringLiteral("InvCis"), Qt::CaseInsensitive) == 0) value = vb::Variant(result.invCis);
    }

    first << qMakePair(QStringLiteral("JeObjednavka"), vb::Variant(static_cast<int16_t>(OpenOrderFlag(conn, id))));
    runUpdate(conn, first, id);
    if (in.writeSecond) runUpdate(conn, in.second, id);

    if (in.plans) {
      pointRowsAt(*in.plans, QStringLiteral("Id_z"), id);
      in.plans->UpdateBatch(db::adAffectAll);
    }
    const std::pair<std::shared_ptr<db::Recordset>, const char*> children[] = {{in.accessories, "Prislus"},
                                                                               {in.participants, "Prejali"}};
    for (const auto& [rs, table] : children) {
      if (!rs) continue;
      pointRowsAt(*rs, QStringLiteral("Id"), id);
      rs->UpdateBatch(db::adAffectAll);
      RenumberRows(conn, QString::fromLatin1(table), id);
    }

    result.row = ReadDeviceRow(conn, id);
    tx.commit();
    result.id = id;
    result.outcome = CardSaveResult::Saved;
  } catch (const std::exception& e) {
    qCWarning(lcCard) << "the device card could not be saved:" << vb::describe(e);
    result.outcome = CardSaveResult::Failed;
    const auto* r = dynamic_cast<const vb::RuntimeError*>(&e);
    result.error = r ? r->description() : QString::fromLocal8Bit(e.what());
    return result;
  }
  // The grids read the saved rows of the device from now on.
  if (in.plans) pointQueryAt(*in.plans, result.id);
  if (in.accessories) pointQueryAt(*in.accessories, result.id);
  if (in.participants) pointQueryAt(*in.participants, result.id);
  return result;
}

}  // namespace izorv::card
