/*
 * Saves an inspection report in one transaction. A new report first gets its row: with Id 0 when
 * remote, otherwise with a number from the IdRevize series that is held by a record lock. One
 * UPDATE then writes every value and skips reports in state 'S'. Any outcome other than a saved
 * one returns before the commit, so the guard also undoes the new row. An exception gives Error,
 * with the caller's report number and the error's text.
 */
#include "app/servicing/revize/ReportSave.h"

#include "app/core/ErrorText.h"
#include "app/core/Locks.h"
#include "app/core/NumberSeries.h"
#include "app/servicing/revize/RevizeLog.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::inspections {

namespace {

const QString kSeries = QStringLiteral("IdRevize");
const QString kLock = QStringLiteral("Revize");

// True when a Revize row with this Id exists.
bool reportExists(db::DbConnection& conn, long id) {
  auto rs = conn.OpenRecordset(QStringLiteral("SELECT Count(id) FROM Revize WHERE Id = ?"), {vb::Variant(int32_t(id))},
                               db::CursorType::ForwardOnly, db::LockType::ReadOnly, db::CursorLocation::Client);
  return rs->field(0).Value().toLong() > 0;
}

// Takes the next free number of the series and its record lock, and inserts the row.
SaveOutcome insertNumbered(db::DbConnection& conn, const QString& login, long idZ) {
  SaveOutcome out;
  // Tries up to kMaxNumbersTried numbers: a used number is logged and the next one taken, and a
  // missing series number ends with NoSeries.
  for (int tried = 0; tried < kMaxNumbersTried; ++tried) {
    const std::optional<long> number = TakeSeriesNumber(conn, kSeries);
    if (!number) {
      out.result = SaveOutcome::NoSeries;
      return out;
    }
    if (reportExists(conn, *number)) {
      qCWarning(lcInspections) << "report number" << *number << "of the series is already used; the next one is taken";
      continue;
    }
    const LockAttempt lock = TryAcquireLock(conn, login, kLock, vb::Variant(int32_t(*number)));
    // A lock held by another user ends the attempt with Collision and the lock's holder, without
    // trying another number.
    if (!lock.granted()) {
      out.result = SaveOutcome::Collision;
      out.holder = lock.holder;
      return out;
    }
    // The row starts with an empty zamek and stav and SaveReport's UPDATE fills the rest; result
    // is left as constructed, with idR set to the number.
    conn.Execute(QStringLiteral("INSERT INTO Revize(Id, Id_z, zamek, stav) VALUES (?, ?, '', '')"),
                 {vb::Variant(int32_t(*number)), vb::Variant(int32_t(idZ))});
    out.idR = *number;
    return out;
  }
  qCWarning(lcInspections) << "no free report number within" << kMaxNumbersTried << "numbers of the series";
  // Every number tried was already used: Collision with no holder.
  out.result = SaveOutcome::Collision;
  return out;
}

}  // namespace

SaveOutcome SaveReport(db::DbConnection& conn, const QString& login, bool newReport, bool remote, long idZ, long idR,
                       const ReportValues& v) {
  SaveOutcome out;
  out.idR = idR;
  try {
    db::TransactionGuard tx(conn);
    if (newReport) {
      if (remote) {
        // A remote report is inserted with Id 0 and is then updated under that Id.
        conn.Execute(QStringLiteral("INSERT INTO Revize(Id, Id_z, zamek) VALUES (0, ?, '')"),
                     {vb::Variant(int32_t(idZ))});
        out.idR = 0;
      } else {
        out = insertNumbered(conn, login, idZ);
        if (out.result != SaveOutcome::Saved) return out;  // the guard rolls back
      }
    }
    // The state test skips a report in state 'S', and a NULL state counts as not 'S'; Provoz "Je"
    // is stored as 1 and any other text as 0.
    conn.Execute(QStringLiteral("Update Revize SET DRevize=?, DPRevize=?, ZodpPracovnik=?, Sestra=?, Vypracoval=?, "
                                "Revizak=?, Oov=?, Popa=?, Io=?, Psc=?, Plc=?, Pristroj=?, Kontrola=?, Provoz=?, "
                                "Zavada=?, Odstraneni=?, Odstranil=?, DOdstraneni=?, Dz=? "
                                "WHERE id=? AND coalesce(Stav,'') <> 'S'"),
                 {v.DRevize,
                  v.DPRevize,
                  v.ZodpPracovnik,
                  v.Sestra,
                  v.Vypracoval,
                  v.Revizak,
                  v.Oov,
                  v.Popa,
                  v.Io,
                  v.Psc,
                  v.Plc,
                  v.Pristroj,
                  v.Kontrola,
                  vb::Variant(int32_t(v.Provoz == QLatin1String("Je") ? 1 : 0)),
                  vb::Variant(v.Zavada),
                  v.Odstraneni,
                  v.Odstranil,
                  v.DOdstraneni,
                  v.Dz,
                  vb::Variant(int32_t(out.idR))});
    // No updated row, because the report is in state 'S' or missing, gives Cancelled without a
    // commit, which also undoes any row inserted above.
    if (conn.RecordsAffected() == 0) {
      out.result = SaveOutcome::Cancelled;
      return out;
    }
    tx.commit();
    return out;
  } catch (const std::exception& e) {
    qCWarning(lcInspections) << "report save failed:" << vb::describe(e);
    out.result = SaveOutcome::Error;
    // The caller's number is put back, since a number taken in the rolled-back transaction belongs
    // to no saved report.
    out.idR = idR;
    out.error = ErrorText(e);
    return out;
  }
}

}  // namespace izorv::inspections
