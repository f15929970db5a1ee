#pragma once
// The pair of record locks that keeps one user at a time on a device's card and its
// maintenance records: the card (Karta) and the records window (ZaznUdrzby) of one device
// exclude each other between users.
#include <QString>

namespace db {
class DbConnection;
}

namespace izorv::servicing {

struct ExclusiveLockAttempt {
  enum Result { Acquired, ExcludedByOther, HeldByOther };
  Result result = Acquired;
  QString holder;  // the living user who refused it
  bool granted() const { return result == Acquired; }
};

// Takes the record lock `funkce` on the device unless another user's session holds the lock
// `excludedBy` on it, in one transaction, so that two users can never hold both. Rows of
// `excludedBy` left by dead sessions are deleted and do not refuse; a dead holder of `funkce`
// is taken over. Nothing is shown. Database errors raise.
ExclusiveLockAttempt TryAcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                                             const QString& excludedBy, long id);

// The same, telling a refusal as the lock functions do (warning tone, "Funkce je uzamčena -
// je využívána uživatelem '…'" for the excluding lock, "Záznam je uzamčen - je využíván
// uživatelem '…'" for the lock itself). True when the lock is now held.
bool AcquireExclusiveLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                          const QString& excludedBy, long id);

// The records window's lock on a device: ZaznUdrzby, excluded by another user's open card.
inline bool AcquireRecordsLock(db::DbConnection& conn, const QString& login, long id) {
  return AcquireExclusiveLock(conn, login, QStringLiteral("ZaznUdrzby"), QStringLiteral("Karta"), id);
}

}  // namespace izorv::servicing
