#pragma once
// The records window's lock on a device: ZaznUdrzby, refused while another user has the
// device's card (Karta) open.
#include "app/core/Locks.h"

namespace izorv::servicing {

inline bool AcquireRecordsLock(db::DbConnection& conn, const QString& login, long id) {
  return AcquireExclusiveLock(conn, login, QStringLiteral("ZaznUdrzby"), QStringLiteral("Karta"), id);
}

}  // namespace izorv::servicing
