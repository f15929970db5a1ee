#pragma once
// Lock rows (table S_Lock) and session liveness.
//
// Workstations that share the data file keep out of each other's way through lock rows: a
// function lock (Id Null) reserves a whole function for one user, a record lock (Id set)
// one record. A row outlives a session that ended without its orderly exit, so taking a
// lock asks whether the holder's session still lives and takes over the lock of a dead
// holder. A session lives while it holds its session table "S_Log_" + login open: the
// data file then refuses to drop that table (errDbCommand).
//
// Taking a lock is one atomic step: the test, the liveness test and the insert or take-over
// run inside one write transaction (a savepoint when the caller has one open), so two
// sessions never both get a free lock. Logins, lock names and identifiers enter the
// statements only as bound values; the session table's name is a quoted identifier.
//
// The forms without a connection work on the gateway's main connection with the login of
// CurrentUserName, asked anew at every call. Errors of the data file reach the caller as
// run-time errors (vb::RuntimeError).

#include "platform/vbrt/Variant.h"

#include <QString>
#include <optional>

namespace db {
class DbConnection;
}

namespace izorv {

enum class LockKind { Function, Record };

struct LockName {
  const char* name;  // the text stored in S_Lock.Funkce
  LockKind kind;
};

// The lock names of the program and their kinds.
inline constexpr LockName kLockNames[] = {
    {"Karta", LockKind::Record},         // device card, device Id
    {"ZaznUdrzby", LockKind::Record},    // maintenance records, device Id
    {"Dokumenty", LockKind::Record},     // documents, device Id
    {"PoznBlok", LockKind::Record},      // note pad, device Id
    {"PriNahled", LockKind::Record},     // preview pictures, the record's Id (released without one)
    {"Revize", LockKind::Record},        // inspection report, report Id
    {"CisSKont", LockKind::Record},      // contacts of a location organisation, its Id
    {"CisKont", LockKind::Record},       // contacts of an organisation, its Id
    {"CisSOrg", LockKind::Function},     // location organisations
    {"CisOrg", LockKind::Function},      // organisations
    {"CisKodPre", LockKind::Function},   // relocatability codes
    {"CisZemP", LockKind::Function},     // countries of origin
    {"CisZariz", LockKind::Function},    // device types
    {"CisSOddel", LockKind::Function},   // location departments
    {"CisTrZar", LockKind::Function},    // safety classes
    {"CisServisu", LockKind::Function},  // service types
    {"CisTech", LockKind::Function},     // technicians
    {"NastPrehl", LockKind::Function},   // device-list column settings
    {"Pristupy", LockKind::Function},    // rights editor
    {"DefSkupin", LockKind::Function},   // register sections editor
    {"Zaloha", LockKind::Function},      // backup window
};

// The title of every refusal because of another user's lock or a missing right.
inline constexpr const char* kAccessControlTitle = "Řízení přístupu";

// A lock identifier: a whole number, a text of digits or a field's value; no value means a
// function lock. Null raises "invalid use of Null" (94), Empty or a text that is no number
// raises "type mismatch" (13).

// ---- session liveness --------------------------------------------------------------------

// "S_Log_" + login, the session table's name as the data file knows it.
QString SessionTableName(const QString& login);
// The same as a quoted SQL identifier ("S_Log_jan-novak", double quotes doubled).
QString SessionTableSql(const QString& login);

// Makes the session table of the login when it is missing; a table that is there (one
// left by a session that died) is used as it is.
void CreateSessionTable(db::DbConnection& conn, const QString& login);

// The liveness test: drops the session table of the login. True when the drop is refused
// because a living session holds the table (the table stays). False when the session is
// dead: its table has been dropped, or it did not exist. Any other failure (a busy data
// file, an unreadable lock folder) raises: it proves neither.
bool TestSessionAlive(db::DbConnection& conn, const QString& login);

// ---- locks -------------------------------------------------------------------------------

struct LockAttempt {
  enum Result { Acquired, TakenOver, HeldByLiving };
  Result result = Acquired;
  QString holder;  // the holder found (TakenOver: the dead one; HeldByLiving: the living one)
  bool granted() const { return result != HeldByLiving; }
};

// The atomic part of AcquireLock, without beep or message: looks for the lock's rows (every
// row of the name for a function lock), inserts a row when there is none, otherwise tests
// the first row's holder and takes a dead holder's rows over.
LockAttempt TryAcquireLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                           const std::optional<vb::Variant>& id = std::nullopt);

// True when the caller now holds the lock. False when a living session holds it (the
// caller's own included): the warning tone, then "Funkce je uzamčena - je využívána
// uživatelem '<holder>'" (function lock) or "Záznam je uzamčen - je využíván uživatelem
// '<holder>'" (record lock), warning icon, title "Řízení přístupu". The box is shown after
// the lock's transaction has ended.
bool AcquireLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                 const std::optional<vb::Variant>& id = std::nullopt);
bool AcquireLock(const QString& funkce, const std::optional<vb::Variant>& id = std::nullopt);

// A pair of record locks that keep one user at a time on one record: the lock `funkce` is
// refused while another user's living session holds the lock `excludedBy` on the same
// record (the device card, Karta, and its maintenance records, ZaznUdrzby).
struct ExclusiveLockAttempt {
  enum Result { Acquired, ExcludedByOther, HeldByOther };
  Result result = Acquired;
  QString holder;  // the living user who refused it
  bool granted() const { return result == Acquired; }
};

// Takes the record lock `funkce` on the record unless another user's session holds the lock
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

// True when a user other than the caller has a row of the lock (every row of the name
// without an identifier): the warning tone and "Funkce je uzamčena - je využívána uživatelem
// '<holder>'" (for record locks too). Takes nothing and tests no liveness.
bool CheckLock(db::DbConnection& conn, const QString& login, const QString& funkce,
               const std::optional<vb::Variant>& id = std::nullopt);
bool CheckLock(const QString& funkce, const std::optional<vb::Variant>& id = std::nullopt);

// Deletes the caller's rows of the lock; without an identifier every row of that name held
// by the caller, record rows included. A data file busy with another workstation is tried
// again until twice the connection's busy time has passed. When the rows cannot be deleted
// the user is told (the warning tone and a message; the rows stay until the logout) and
// false comes back: a window that closes never meets an error here. An identifier that is
// no whole number raises as in AcquireLock.
bool ReleaseLock(db::DbConnection& conn, const QString& login, const QString& funkce,
                 const std::optional<vb::Variant>& id = std::nullopt);
bool ReleaseLock(const QString& funkce, const std::optional<vb::Variant>& id = std::nullopt);

}  // namespace izorv
