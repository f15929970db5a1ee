#include "app/core/SafetyCopy.h"

#include "app/core/CoreLog.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/Schema.h"
#include "app/core/SqliteFiles.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <optional>

namespace izorv {

namespace {

constexpr const char* kSource = "frmZaloha";
constexpr long errPathAccess = 75;  // the runtime's "Path/File access error"
constexpr int kBusyTimeoutMs = 5000;

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

[[noreturn]] void raiseFile(const QString& description) {
  vb::raise(errPathAccess, QString::fromLatin1(kSource), description);
}

[[noreturn]] void raiseSqlite(int rc, const QString& what) { RaiseSqliteFile(rc, QString::fromLatin1(kSource), what); }

using SqliteHandle = SqliteFileHandle;

// Writes the whole database `from` into `to` through the online backup: `to` is written
// under its own lock and journal, in one step, so that it is either fully replaced or left
// as it was.
void backupDatabase(const QString& from, int fromFlags, const QString& to, int toFlags) {
  SqliteHandle src;
  SqliteHandle dst;
  int rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &src.db, fromFlags | SQLITE_OPEN_READONLY, nullptr);
  if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Soubor %1 nelze přečíst:").arg(QDir::toNativeSeparators(from)));
  rc = sqlite3_open_v2(QFile::encodeName(to).constData(), &dst.db, toFlags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                       nullptr);
  if (rc != SQLITE_OK) raiseSqlite(rc, QStringLiteral("Soubor %1 nelze zapsat:").arg(QDir::toNativeSeparators(to)));
  sqlite3_busy_timeout(src.db, kBusyTimeoutMs);
  sqlite3_busy_timeout(dst.db, kBusyTimeoutMs);

  sqlite3_backup* backup = sqlite3_backup_init(dst.db, "main", src.db, "main");
  if (!backup)
    raiseSqlite(sqlite3_extended_errcode(dst.db),
                QStringLiteral("Soubor %1 nelze zapsat:").arg(QDir::toNativeSeparators(to)));
  const int stepRc = sqlite3_backup_step(backup, -1);
  const int finishRc = sqlite3_backup_finish(backup);
  if (stepRc != SQLITE_DONE) {
    const int rcNow = stepRc == SQLITE_OK ? finishRc : stepRc;
    raiseSqlite(rcNow, QStringLiteral("Kopírování %1 do %2 se nezdařilo:")
                           .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
  }
  if (finishRc != SQLITE_OK)
    raiseSqlite(finishRc, QStringLiteral("Kopírování %1 do %2 se nezdařilo:")
                              .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
}

// The private folder's path; when create is set it is made when missing. Raises when the
// name is taken by anything but a private folder of this user; without create a missing
// folder gives nothing.
std::optional<QString> privateDir(bool create) {
  const QString dir = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/iZorv-") + QString::number(geteuid());
  const QByteArray path = QFile::encodeName(dir);
  if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    raiseFile(QStringLiteral("Dočasnou složku %1 nelze vytvořit: %2").arg(dir, systemText(errno)));
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0) {
    if (!create && errno == ENOENT) return std::nullopt;
    raiseFile(QStringLiteral("Dočasnou složku %1 nelze použít: %2").arg(dir, systemText(errno)));
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    raiseFile(QStringLiteral("Dočasná složka %1 není soukromou složkou tohoto uživatele; záložní kopii do ní nelze "
                             "uložit.")
                  .arg(dir));
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0)
    raiseFile(
        QStringLiteral("Dočasnou složku %1 nelze uzavřít před ostatními uživateli: %2").arg(dir, systemText(errno)));
  return dir;
}

QString copyPathIn(const QString& dir) { return dir + QLatin1Char('/') + schema::DataFileName; }

// A copy made before the session began has no session table: the running session makes it
// again, so that its hold proves it alive.
void keepSessionTable(db::DbConnection& conn) {
  if (!rsLog || rsLog->State() != db::adStateOpen || rsLog->ActiveConnection().get() != &conn || !oPristupy) return;
  CreateSessionTable(conn, oPristupy->Login());
}

}  // namespace

QString GetTempDir() { return *privateDir(true); }

QString SafetyCopyPath() { return copyPathIn(GetTempDir()); }

QString SafetyCopyDataFile() {
  db::DbConnections& connections = db::DbGateway::Connections();
  if (connections.Count() >= 1) return connections.Item(1)->filePath();
  return cDataPath + QLatin1Char('/') + schema::DataFileName;
}

bool DataToTemp() {
  QString part;
  try {
    const QString copy = SafetyCopyPath();
    part = copy + QStringLiteral(".part");
    ::unlink(QFile::encodeName(part).constData());
    backupDatabase(SafetyCopyDataFile(), 0, part, SQLITE_OPEN_NOFOLLOW);
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(copy).constData()) != 0)
      raiseFile(QStringLiteral("Záložní kopii %1 nelze uložit: %2").arg(copy, systemText(errno)));
    return true;
  } catch (const vb::RuntimeError& e) {
    if (!part.isEmpty()) ::unlink(QFile::encodeName(part).constData());
    DeleteFromTemp();
    QString text = QStringLiteral("Během zálohy dat došlo k chybě.");
    if (!e.description().isEmpty()) text += QStringLiteral("\r\n") + e.description();
    ui::MsgBox(text, ui::vbCritical, QString::fromUtf8(kBackupWindowCaption));
    return false;
  }
}

bool RestoreFromTemp() {
  try {
    const QString copy = SafetyCopyPath();
    struct stat st {};
    if (::lstat(QFile::encodeName(copy).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
      raiseFile(QStringLiteral("Záložní kopie dat %1 neexistuje.").arg(copy));
    const QString dataFile = SafetyCopyDataFile();

    db::DbConnections& connections = db::DbGateway::Connections();
    if (connections.Count() == 0) {
      backupDatabase(copy, SQLITE_OPEN_NOFOLLOW, dataFile, 0);
      connections.Add(dataFile, QStringLiteral("Admin"), QString(), -1, QStringLiteral("Microsoft.Jet.OLEDB.3.51"));
      return true;
    }
    // The first connection is closed while the copy is written and opened again on the same
    // file, also when writing fails. Its held tables stay held throughout: the running
    // session stays alive for the other workstations, and its windows keep their connection.
    const std::shared_ptr<db::DbConnection> conn = connections.Item(1);
    conn->reopen([&] { backupDatabase(copy, SQLITE_OPEN_NOFOLLOW, dataFile, 0); });
    keepSessionTable(*conn);
    return true;
  } catch (const vb::RuntimeError& e) {
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Chyba během obnovování dat ze zálohy:\r\n") + e.description(), ui::vbCritical,
               QStringLiteral("Obnovení dat"));
    return false;
  }
}

void DeleteFromTemp() {
  try {
    const std::optional<QString> dir = privateDir(false);
    if (dir) ::unlink(QFile::encodeName(copyPathIn(*dir)).constData());
  } catch (const vb::RuntimeError& e) {
    // A folder that is not ours is left alone; the user is not troubled with it.
    qCWarning(lcCore) << "safety copy not deleted:" << vb::describe(e);
  }
}

}  // namespace izorv
