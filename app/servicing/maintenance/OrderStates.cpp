#include "app/servicing/maintenance/OrderStates.h"

#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/vbrt/Variant.h"

namespace izorv::servicing {

namespace {

// When two records of one type name the same order, the item takes the latest record
// (then the lowest Id), so that the result never depends on the engine's row order.
const char* const kStatements[kOrderStatementCount] = {
    // Items of the device on orders not finished: back to pending.
    "UPDATE ObjZarizeni SET Id_servisu = 0, Stav = ' ', DVyrizeni = NULL "
    "WHERE Id_z = ? AND EXISTS (SELECT 1 FROM Objednavky o WHERE o.Id = ObjZarizeni.Id_obj AND o.Stav <> 'V')",
    // Items that a record of the same device and type carries out: done.
    "UPDATE ObjZarizeni SET (Id_servisu, Stav, DVyrizeni) = "
    "(SELECT s.Id, 'V', s.Datum FROM Servisy s WHERE s.Id_z = ObjZarizeni.Id_z AND s.Id_obj = ObjZarizeni.Id_obj "
    "AND s.Typ = ObjZarizeni.Typ ORDER BY s.Datum DESC, s.Id LIMIT 1) "
    "WHERE Id_z = ?1 AND EXISTS (SELECT 1 FROM Objednavky o WHERE o.Id = ObjZarizeni.Id_obj AND o.Stav <> 'V') "
    "AND EXISTS (SELECT 1 FROM Servisy s WHERE s.Id_z = ?1 AND s.Id_obj = ObjZarizeni.Id_obj AND s.Typ = "
    "ObjZarizeni.Typ)",
    // The device's open orders: back to open.
    "UPDATE Objednavky SET Stav = ' ', DVyrizeni = NULL "
    "WHERE Stav NOT IN ('S','V') AND Id IN (SELECT Id_obj FROM ObjZarizeni WHERE Id_z = ?)",
    // Orders whose items are all done: finished today.
    "UPDATE Objednavky SET Stav = 'V', DVyrizeni = ?1 "
    "WHERE (SELECT count(Id_obj) FROM ObjZarizeni WHERE Id_obj = Objednavky.Id) = "
    "(SELECT count(Id_obj) FROM ObjZarizeni WHERE Id_obj = Objednavky.Id AND Stav = 'V') "
    "AND Stav NOT IN ('S','V') AND Id IN (SELECT Id_obj FROM ObjZarizeni WHERE Stav <> 'S' AND Id_z = ?2)",
    // Orders with some items done: in progress.
    "UPDATE Objednavky SET Stav = 'Z', DVyrizeni = NULL "
    "WHERE (SELECT count(Id_obj) FROM ObjZarizeni WHERE Id_obj = Objednavky.Id AND Stav = 'V') > 0 "
    "AND Stav NOT IN ('S','V') AND Id IN (SELECT Id_obj FROM ObjZarizeni WHERE Id_z = ?)",
};

vb::Variant idValue(long id) { return vb::Variant(static_cast<int32_t>(id)); }

}  // namespace

const char* const* OrderStatementTexts() { return kStatements; }

void SettleOrders(db::DbConnection& conn, long idZarizeni, const QDate& today) {
  const vb::Variant id = idValue(idZarizeni);
  for (int i = 0; i < kOrderStatementCount; ++i) {
    const QString sql = QString::fromLatin1(kStatements[i]);
    if (i == 3)
      conn.Execute(sql, {vb::Variant(today), id});
    else
      conn.Execute(sql, {id});
  }
}

int OpenOrderFlag(db::DbConnection& conn, long idZarizeni) {
  const auto rs = conn.OpenRecordset(
      QStringLiteral("SELECT Objednavky.Id FROM Objednavky, ObjZarizeni WHERE Objednavky.Id = ObjZarizeni.Id_obj "
                     "AND ObjZarizeni.Id_z = ? AND ObjZarizeni.Stav <> 'V' AND Objednavky.Stav NOT IN ('V','S')"),
      {idValue(idZarizeni)}, db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Server, 1);
  return rs->isEOF() ? 0 : 1;
}

}  // namespace izorv::servicing
