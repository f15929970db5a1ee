/*
 * Takes a user's lock on a record for one function while refusing it when a live session of
 * another user holds a lock of the excluding function on the same Id. Locks of other users whose
 * session is no longer alive are deleted on the way. All of this runs in one transaction, which is
 * committed only when the user's own lock is granted. AcquireExclusiveLock wraps the attempt with
 * a warning tone and a message naming the holder.
 */
#include "app/servicing/maintenance/RecordsLock.h"

#include "app/core/Locks.h"
#include "app/core/WarningTone.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Variant.h"

#include <QStringList>

namespace izorv::servicing {

ExclusiveLockAttempt TryAcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                                             const QString& excludedBy, long id) {
  const vb::Variant idValue(static_cast<int32_t>(id));
  // Both refusals return before commit, so stale-lock deletions are committed only together with a
  // granted lock.
  db::TransactionGuard tx(conn);
  QStringList others;
  {
    // The names are collected first and this recordset ends with the block, before any deletion
    // runs on the same table.
    const auto rs = conn.OpenRecordset(
        QStringLiteral("SELECT DISTINCT Uzivatel FROM S_Lock WHERE Funkce = ? AND Id = ? AND Uzivatel <> ?"),
        {vb::Variant(excludedBy), idValue, vb::Variant(login)}, 0, 0, 0);
    for (; !rs->isEOF(); rs->MoveNext()) others << rs->field(0).Value().toString();
  }
  for (const QString& other : others) {
    // The first other user with a live session stops the attempt, and that user is reported as the
    // holder.
    if (TestSessionAlive(conn, other)) return {ExclusiveLockAttempt::ExcludedByOther, other};
    conn.Execute(QStringLiteral("DELETE FROM S_Lock WHERE Funkce = ? AND Id = ? AND Uzivatel = ?"),
                 {vb::Variant(excludedBy), idValue, vb::Variant(other)});
  }
  const LockAttempt own = TryAcquireLock(conn, login, funkce, idValue);
  // The own-lock refusal carries the holder that TryAcquireLock reports.
  if (!own.granted()) return {ExclusiveLockAttempt::HeldByOther, own.holder};
  tx.commit();
  return {};
}

bool AcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                          const QString& excludedBy, long id) {
  const ExclusiveLockAttempt a = TryAcquireExclusiveLock(conn, login, funkce, excludedBy, id);
  if (a.granted()) return true;
  WarningTone();
  // An ExcludedByOther result gives the function-locked text, and every other refusal gives the
  // record-locked text.
  const QString text = a.result == ExclusiveLockAttempt::ExcludedByOther
                           ? QStringLiteral("Funkce je uzamčena - je využívána uživatelem '") + a.holder + QLatin1Char('\'')
                           : QStringLiteral("Záznam je uzamčen - je využíván uživatelem '") + a.holder + QLatin1Char('\'');
  ui::MsgBox(text, ui::vbExclamation, QString::fromUtf8(kAccessControlTitle));
  return false;
}

}  // namespace izorv::servicing
