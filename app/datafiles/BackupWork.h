#pragma once
// The work behind the backup window, without any window: the backup of the data file into a
// folder, the check of a backup before it is restored, the restore into the open data file,
// the reset of the data, and the session test that both of the latter need.
//
// Every piece either happens whole or leaves things as they were:
// - A backup is copied through SQLite's online backup while the connection stays open and
//   other workstations go on writing (a consistent picture of one moment), under a temporary
//   name in the folder; the copy is checked (quick_check) and synced before anything of the
//   previous backup is touched. Then the old marker goes, the copy is renamed over the old
//   copy and the new marker, written under a temporary name, is renamed into place last. So
//   a folder holds its previous backup, or no marker at all, never a marker beside a
//   partial copy.
// - A restore writes the backup into the open connection through the online backup in one
//   write transaction of the data file: a failure or a killed process half-way leaves the
//   data file as it was (its journal rolls the change back). The connection is never closed.
// - A reset empties the tables in one transaction.
//
// Errors raise vb::RuntimeError with a Czech description.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class DbConnection;
}

namespace izorv::datafiles {

// Named points of the work where tests stop it (by raising, or by ending the process).
// The hook is called with the point's name; nullptr removes it.
using StageHook = std::function<void(const char* stage)>;
void setStageHook(StageHook hook);
void reachStage(const char* stage);

// The data version of the connection's file (S_Verze.Verze, trimmed); raises when the file
// has no version.
QString CurrentDataVersion(db::DbConnection& conn);

// Writes the backup of the connection's data file into the folder (iZorv.mdb and its marker
// of `date` and the file's current data version). Stages: "backup-copied",
// "backup-verified", "backup-old-marker-removed", "backup-copy-renamed".
void WriteBackup(db::DbConnection& conn, const QString& folder, const QDate& date);

// The check of a backup copy before it is restored.
struct BackupCheck {
  enum Result { Valid, Invalid, OtherVersion } result = Valid;
  QString reason;  // Invalid: why, in Czech
};
// The copy must be a sound database (quick_check) of this program (S_Verze with a version)
// whose major and minor numbers are the given ones, holding every application table of the
// schema with all its columns (a supplementary table may be missing; one that is there
// needs its columns).
BackupCheck CheckBackupCopy(const QString& file, int major, int minor);

// The session test of a restore and a reset: other users' session rows (S_Prihlaseni) whose
// session no longer lives are deleted (with their session tables); the users whose session
// lives are returned. A liveness test that proves nothing raises.
QStringList LivingOtherSessions(db::DbConnection& conn, const QString& login);

// Remote access: true when the user has device cards or inspection reports checked out, or
// a report waits for its number (Id 0).
bool HasCheckedOutWork(db::DbConnection& conn, const QString& login);

// Writes the backup copy into the open connection's data file, as one write transaction,
// after the copy's tables and columns are checked as above (a copy that fails raises before
// anything changes). Stage "restore-step" after each part of the copy. Afterwards the data
// file keeps its rollback journal whatever journal mode the copy had, the supplementary
// tables the copy lacks are made, and the running session of `login` is made known again:
// its session table and its row in S_Prihlaseni (the copy holds the sessions of its own
// day). `written` turns true once the data file holds the restored data (a failure after
// that is one of these last steps).
void RestoreBackupInto(db::DbConnection& conn, const QString& file, const QString& login, bool& written);

// The number series a reset seeds at 1: the nine of the reset, then IdNahrDily and IdRevize,
// which the data conversion also seeds and without which spare parts and inspection reports
// could not be saved.
QStringList ResetSeriesKeys();

// Empties every table of the table list except S_Verze and seeds the number series, in one
// transaction; the running session of `login` keeps its session row. Stage "reset-table"
// after each table.
void ResetData(db::DbConnection& conn, const QString& login);

}  // namespace izorv::datafiles
