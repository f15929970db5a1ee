#include "app/datafiles/BackupWork.h"

#include "app/core/ConvertData.h"
#include "app/core/Locks.h"
#include "app/core/Schema.h"
#include "app/core/SqliteFiles.h"
#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/DataFilesLog.h"
#include "app/datafiles/RunFiles.h"
#include "platform/db/DbConnection.h"
#include "platform/db/Recordset.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/TransactionGuard.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/RuntimeError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <thread>

namespace izorv::datafiles {

namespace {

constexpr const char* kSource = "frmZaloha";
constexpr long errPathAccess = 75;  // the runtime's "Path/File access error"
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRestorePagesPerStep = 128;

StageHook& hook() {
  static StageHook h;
  return h;
}

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
QString native(const QString& path) { return QDir::toNativeSeparators(path); }
QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void raiseFile(const QString& description) {
  vb::raise(errPathAccess, QString::fromLatin1(kSource), description);
}

[[noreturn]] void raiseSqlite(int rc, const QString& what) { RaiseSqliteFile(rc, QString::fromLatin1(kSource), what); }

using Handle = SqliteFileHandle;

// The temporary names of a backup's copy and marker in the backup folder.
const QString kCopyPrefix = QStringLiteral(".iZorv.mdb.");
const QString kMarkerPrefix = QStringLiteral(".BcpMdb.dat.");

void syncPath(const QString& path, bool folder) {
  const int fd = ::open(encoded(path).constData(), folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY);
  if (fd < 0) raiseFile(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(native(path), systemText(errno)));
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  // A folder on a file system that cannot sync folders (EINVAL) is no failure of ours.
  if (rc != 0 && !(folder && (err == EINVAL || err == EROFS)))
    raiseFile(QStringLiteral("Soubor %1 nelze uložit na disk: %2").arg(native(path), systemText(err)));
}

// Writes a file's data to the disk; 0 or the errno of the failure.
int syncFile(const QString& path) {
  const int fd = ::open(encoded(path).constData(), O_RDONLY);
  if (fd < 0) return errno;
  const int rc = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  return rc == 0 ? 0 : err;
}

void renameOver(const QString& from, const QString& to) {
  if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
    raiseFile(QStringLiteral("Soubor %1 nelze uložit: %2").arg(native(to), systemText(errno)));
}

// The first column of the first row of a statement on a raw handle, as text; rc of the run.
int firstText(sqlite3* db, const char* sql, QString& out, bool& found) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  found = false;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      found = sqlite3_column_type(st, 0) != SQLITE_NULL;
      if (found) out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
      rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
      rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  return rc;
}

// quick_check of a database file opened read-only; empty when sound, else the reason.
QString quickCheck(sqlite3* db) {
  QString result;
  bool found = false;
  const int rc = firstText(db, "PRAGMA quick_check", result, found);
  if (rc != SQLITE_OK) return SqliteFileText(rc);
  if (!found || result != QLatin1String("ok"))
    return QStringLiteral("Kontrola souboru zjistila chyby (%1).").arg(result.left(200));
  return QString();
}

// What a copy lacks of the program's schema (FindSchemaGap), told in Czech; empty when it
// holds the whole schema.
QString missingSchemaPart(sqlite3* db) {
  const SchemaGap gap = FindSchemaGap(db);
  if (gap.rc != SQLITE_OK) return SqliteFileText(gap.rc);
  if (gap.table.isEmpty()) return QString();
  if (gap.column.isEmpty()) return QStringLiteral("V záložní kopii chybí tabulka %1.").arg(gap.table);
  return QStringLiteral("V záložní kopii chybí sloupec %1 tabulky %2.").arg(gap.column, gap.table);
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      raiseFile(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(native(path), systemText(err)));
    }
    done += n;
  }
}

// One step of an online backup; while the other side is locked by another workstation's
// write, the step is tried again until the busy time has passed.
int stepWaiting(sqlite3_backup* b, int pages) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const int rc = sqlite3_backup_step(b, pages);
    if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited.elapsed() > 2 * kBusyTimeoutMs) return rc;
    ::usleep(10000);
  }
}

}  // namespace

void setStageHook(StageHook h) { hook() = std::move(h); }

void reachStage(const char* stage) {
  if (hook()) hook()(stage);
}

QString CurrentDataVersion(db::DbConnection& conn) {
  const auto rs = conn.OpenRecordset(QStringLiteral("SELECT Verze FROM S_Verze"));
  QString version;
  if (!rs->isEOF()) {
    const vb::Variant v = rs->field(QStringLiteral("Verze")).Value();
    if (!v.isNull() && !v.isEmpty()) version = v.toString().trimmed();
  }
  rs->Close();
  if (version.isEmpty()) raiseFile(QStringLiteral("Datový soubor neobsahuje údaj o verzi dat."));
  return version;
}

void WriteBackup(db::DbConnection& conn, const QString& folder, const QDate& date) {
  const QString version = CurrentDataVersion(conn);
  const QString target = InFolder(folder, QString::fromLatin1(kBackupName));
  const QString marker = InFolder(folder, QString::fromLatin1(kMarkerName));
  // A backup into the data folder would put the copy in place of the data file itself.
  if (SameFile(target, conn.filePath()))
    raiseFile(QStringLiteral("Do složky s datovým souborem nelze zálohovat: záloha by nahradila samotná data."));

  // What interrupted backups left in the folder goes first: a full copy each.
  RemoveLeftovers(folder, {kCopyPrefix, kMarkerPrefix});
  RunFile copy(folder, kCopyPrefix, kSource);
  {
    Handle dst;
    int rc = sqlite3_open_v2(encoded(copy.path()).constData(), &dst.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Soubor %1 nelze zapsat:").arg(native(copy.path())));
    sqlite3_busy_timeout(dst.db, kBusyTimeoutMs);
    // The copy is synced as a whole below; a journal of the empty file would serve nothing.
    sqlite3_exec(dst.db, "PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(dst.db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", conn.handle(), "main");
    if (!b) raiseSqlite(sqlite3_extended_errcode(dst.db), QStringLiteral("Zálohu nelze zahájit:"));
    // All pages in one step: the source stays read-locked for the copy, so that it is one
    // moment's state while other workstations wait to write.
    const int stepRc = stepWaiting(b, -1);
    const int finishRc = sqlite3_backup_finish(b);
    if (stepRc != SQLITE_DONE)
      raiseSqlite(stepRc == SQLITE_OK ? finishRc : stepRc,
                  QStringLiteral("Kopírování dat do %1 se nezdařilo:").arg(native(target)));
    if (finishRc != SQLITE_OK)
      raiseSqlite(finishRc, QStringLiteral("Kopírování dat do %1 se nezdařilo:").arg(native(target)));
  }
  reachStage("backup-copied");
  {
    // The copy goes to the disk while it is checked: the check reads what the copy holds,
    // and the backup goes on only when both have succeeded.
    int syncError = 0;
    std::thread sync([&] { syncError = syncFile(copy.path()); });
    QString problem;
    {
      Handle check;
      const int rc = sqlite3_open_v2(encoded(copy.path()).constData(), &check.db, SQLITE_OPEN_READONLY, nullptr);
      if (rc != SQLITE_OK) {
        problem = SqliteFileText(rc);
      } else {
        // The check of the pages and rows; the width limits of the columns were kept when
        // the rows were written and are not evaluated again.
        sqlite3_exec(check.db, "PRAGMA ignore_check_constraints=ON", nullptr, nullptr, nullptr);
        problem = quickCheck(check.db);
      }
    }
    sync.join();
    if (!problem.isEmpty()) raiseFile(QStringLiteral("Kopie dat není v pořádku. ") + problem);
    if (syncError != 0)
      raiseFile(QStringLiteral("Soubor %1 nelze uložit na disk: %2").arg(native(target), systemText(syncError)));
  }
  reachStage("backup-verified");

  RunFile newMarker(folder, kMarkerPrefix, kSource);
  {
    const int fd = ::open(encoded(newMarker.path()).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
    if (fd < 0) raiseFile(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(native(marker), systemText(errno)));
    writeAll(fd, MarkerLine(date, version).toLatin1(), marker);
    if (::fsync(fd) != 0) {
      const int err = errno;
      ::close(fd);
      raiseFile(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(native(marker), systemText(err)));
    }
    ::close(fd);
  }
  ::chmod(encoded(newMarker.path()).constData(), 0644);
  ::chmod(encoded(copy.path()).constData(), 0644);

  // From here the folder holds the previous backup or none, never a marker beside a copy it
  // does not describe.
  if (::unlink(encoded(marker).constData()) != 0 && errno != ENOENT)
    raiseFile(QStringLiteral("Soubor %1 nelze odstranit: %2").arg(native(marker), systemText(errno)));
  syncPath(folder, true);
  reachStage("backup-old-marker-removed");
  renameOver(copy.path(), target);
  copy.keep();
  syncPath(folder, true);
  reachStage("backup-copy-renamed");
  renameOver(newMarker.path(), marker);
  newMarker.keep();
  syncPath(folder, true);
}

BackupCheck CheckBackupCopy(const QString& file, int major, int minor) {
  BackupCheck out;
  const auto invalid = [&](const QString& reason) {
    out.result = BackupCheck::Invalid;
    out.reason = reason;
    return out;
  };
  const QFileInfo info(file);
  if (!info.isFile()) return invalid(QStringLiteral("Záložní kopie dat %1 neexistuje.").arg(native(file)));
  Handle h;
  int rc = sqlite3_open_v2(encoded(file).constData(), &h.db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) return invalid(QStringLiteral("Záložní kopii dat nelze otevřít. ") + SqliteFileText(rc));
  sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
  const QString problem = quickCheck(h.db);
  if (!problem.isEmpty()) return invalid(QStringLiteral("Záložní kopie dat je poškozená. ") + problem);
  QString version;
  bool found = false;
  rc = firstText(h.db, "SELECT Verze FROM S_Verze", version, found);
  if (rc != SQLITE_OK || !found || version.trimmed().isEmpty())
    return invalid(QStringLiteral("Záložní kopie není datovým souborem programu iZorv."));
  int ma = 0;
  int mi = 0;
  if (!VersionMajorMinor(version, ma, mi) || ma != major || mi != minor) {
    out.result = BackupCheck::OtherVersion;
    out.reason = version.trimmed();
    return out;
  }
  const QString missing = missingSchemaPart(h.db);
  if (!missing.isEmpty()) return invalid(missing);
  return out;
}

QStringList LivingOtherSessions(db::DbConnection& conn, const QString& login) {
  const auto others = [&] {
    QStringList users;
    const auto rs = conn.OpenRecordset(QStringLiteral("SELECT Uzivatel FROM S_Prihlaseni WHERE Uzivatel <> ?"),
                                       {vb::Variant(login)});
    for (; !rs->isEOF(); rs->MoveNext()) {
      const vb::Variant u = rs->field(QStringLiteral("Uzivatel")).Value();
      if (!u.isNull() && !u.isEmpty()) users << u.toString();
    }
    rs->Close();
    return users;
  };
  for (const QString& user : others()) {
    if (TestSessionAlive(conn, user)) continue;
    qCInfo(lcDataFiles) << "session of" << user << "has ended; its row is deleted";
    conn.Execute(QStringLiteral("DELETE FROM S_Prihlaseni WHERE Uzivatel = ?"), {vb::Variant(user)});
  }
  return others();
}

bool HasCheckedOutWork(db::DbConnection& conn, const QString& login) {
  const auto any = [&](const QString& sql) {
    const auto rs = conn.OpenRecordset(sql, {vb::Variant(login)});
    const bool found = !rs->isEOF();
    rs->Close();
    return found;
  };
  return any(QStringLiteral("SELECT Id FROM Zarizeni WHERE Zamek = ? LIMIT 1")) ||
         any(QStringLiteral("SELECT Id FROM Revize WHERE Zamek = ? OR Id = 0 LIMIT 1"));
}

namespace {

// The running session's row and session table, after its data were replaced or emptied.
void keepSession(db::DbConnection& conn, const QString& login) {
  if (login.isEmpty()) return;
  CreateSessionTable(conn, login);
  const auto rs =
      conn.OpenRecordset(QStringLiteral("SELECT Uzivatel FROM S_Prihlaseni WHERE Uzivatel = ?"), {vb::Variant(login)});
  const bool present = !rs->isEOF();
  rs->Close();
  if (!present)
    conn.Execute(QStringLiteral("INSERT INTO S_Prihlaseni(Uzivatel,DCas) VALUES (?,?)"),
                 {vb::Variant(login), vb::Variant(vb::Clock::now())});
}

}  // namespace

void RestoreBackupInto(db::DbConnection& conn, const QString& file, const QString& login, bool& written) {
  written = false;
  if (SameFile(file, conn.filePath()))
    raiseFile(QStringLiteral("Záložní kopie je samotný datový soubor; obnovit z ní nelze."));
  Handle src;
  int rc = sqlite3_open_v2(encoded(file).constData(), &src.db, SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Zálohu %1 nelze přečíst:").arg(native(file)));
  sqlite3_busy_timeout(src.db, kBusyTimeoutMs);
  // The copy is read in one read transaction: what is checked is what is written.
  rc = sqlite3_exec(src.db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Zálohu %1 nelze přečíst:").arg(native(file)));
  const QString missing = missingSchemaPart(src.db);
  if (!missing.isEmpty()) raiseFile(missing);
  sqlite3_backup* b = sqlite3_backup_init(conn.handle(), "main", src.db, "main");
  if (!b) raiseSqlite(sqlite3_extended_errcode(conn.handle()), QStringLiteral("Obnovení dat nelze zahájit:"));
  // The data file is written in one write transaction that ends with the last part; until
  // then a failure (or the end of the process) leaves it as it was.
  try {
    for (;;) {
      rc = stepWaiting(b, kRestorePagesPerStep);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Zápis obnovených dat se nezdařil:"));
      reachStage("restore-step");
    }
  } catch (...) {
    sqlite3_backup_finish(b);
    throw;
  }
  rc = sqlite3_backup_finish(b);
  if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Zápis obnovených dat se nezdařil:"));
  written = true;
  // A copy kept in write-ahead-log mode carries that mode into the data file; the data file
  // keeps its rollback journal, which works on a shared folder.
  QString mode;
  bool found = false;
  rc = firstText(conn.handle(), "PRAGMA journal_mode=DELETE", mode, found);
  if (rc != SQLITE_OK || mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
    raiseSqlite(rc == SQLITE_OK ? SQLITE_BUSY : rc, QStringLiteral("Režim deníku obnovených dat nelze nastavit:"));
  CreateMissingSupplementaryTables(conn);
  keepSession(conn, login);
}

QStringList ResetSeriesKeys() {
  using namespace izorv::vocab;
  return {IdDokument, IdSOrg,    IdSKontakt, IdOrg,      IdKontaktu, IdServis,
          IdZarizeni, IdPrihody, IdC_Zariz,  IdNahrDily, IdRevize};
}

void ResetData(db::DbConnection& conn, const QString& login) {
  db::TransactionGuard tx(conn);
  for (const QString& table : schema::TableList()) {
    if (table.compare(QLatin1String("S_Verze"), Qt::CaseInsensitive) == 0) continue;
    conn.Execute(QStringLiteral("DELETE FROM ") + db::QuoteIdentifier(table));
    reachStage("reset-table");
  }
  for (const QString& key : ResetSeriesKeys())
    conn.Execute(QStringLiteral("INSERT INTO S_Id(Kod,Hodnota) VALUES (?,1)"), {vb::Variant(key)});
  keepSession(conn, login);
  tx.commit();
}

}  // namespace izorv::datafiles
