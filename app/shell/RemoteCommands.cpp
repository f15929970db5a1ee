/*
 * Implements the main window's check-in and data reload commands. CheckInCommand takes the device
 * list's current row: in remote access it hands the Id to the server link, otherwise an
 * administrator may clear the record's lock column after confirming. ReloadDataCommand refuses
 * while the user holds locks on devices or reports; in remote access it synchronises through the
 * server link, clears the locks and rebuilds the device list, else it copies the network folder
 * through ReloadFromNetwork. The copy helpers write each file under a dot-prefixed temporary name
 * beside its target and rename it into place only after a complete copy.
 */
#include "app/shell/RemoteCommands.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/shell/Neighbours.h"
#include "app/shell/ShellSql.h"
#include "app/shell/StartUp.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/shell/PathNoCase.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

const QString kTitle = QStringLiteral("iZorv");

// Example: target /data/iZorv.mdb gives /data/.iZorv.mdb.part; staying in the target's folder
// keeps the later rename on the same file system.
QString tempNameFor(const QString& target) {
  const QFileInfo fi(target);
  return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".part");
}

// Puts a finished temporary file in place of target (atomic on one file system).
bool renameIntoPlace(const QString& temp, const QString& target, QString& error) {
  // On failure the temporary file is removed, so no .part file stays behind and the target is left
  // as it was.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temp);
    error = QStringLiteral("Soubor %1 nelze zapsat.").arg(QDir::toNativeSeparators(target));
    return false;
  }
  return true;
}

bool backupDatabase(const QString& source, const QString& target, QString& error) {
  const QString temp = tempNameFor(target);
  // A temporary file left from an earlier failed run is removed so the backup starts on a new
  // file.
  QFile::remove(temp);
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  bool ok = false;
  // If either open fails, both handles are still closed below; sqlite3_close accepts a null
  // handle.
  if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_open_v2(QFile::encodeName(temp).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
          SQLITE_OK) {
    // Waits up to 5 seconds on another workstation's lock of the source before a step reports
    // busy.
    sqlite3_busy_timeout(from, 5000);
    if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main")) {
      int rc;
      // Copies 256 pages per step; a busy or locked step sleeps 50 ms and retries, so the loop
      // ends only on SQLITE_DONE or an error code.
      while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        if (rc != SQLITE_OK) sqlite3_sleep(50);
      // Success needs both a clean finish and a loop that ended on SQLITE_DONE; a step error
      // leaves ok false.
      ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
    }
    // The text is read from the destination connection, where SQLite records the errors of the
    // backup calls.
    if (!ok) error = QString::fromUtf8(sqlite3_errmsg(to));
  } else {
    error = QStringLiteral("Soubor %1 nelze přečíst.").arg(QDir::toNativeSeparators(source));
  }
  sqlite3_close(from);
  sqlite3_close(to);
  if (!ok) {
    QFile::remove(temp);
    if (error.isEmpty()) error = QStringLiteral("Datový soubor nelze zkopírovat.");
    return false;
  }
  return renameIntoPlace(temp, target, error);
}

bool copyFile(const QString& source, const QString& target, QString& error) {
  const QString temp = tempNameFor(target);
  QFile::remove(temp);
  if (!QFile::copy(source, temp)) {
    QFile::remove(temp);
    error = QStringLiteral("Soubor %1 nelze zkopírovat.").arg(QDir::toNativeSeparators(source));
    return false;
  }
  // QFile::copy keeps the source's permissions; adding owner write lets a later reload replace a
  // copy of a read-only file.
  QFile::setPermissions(temp, QFile::permissions(temp) | QFileDevice::WriteOwner);
  return renameIntoPlace(temp, target, error);
}

// Copies the folder with its subfolders, overwriting files of the same name.
bool copyFolder(const QString& source, const QString& target, QString& error) {
  // mkpath also succeeds when the folder already exists, so repeated reloads copy into it.
  if (!QDir().mkpath(target)) {
    error = QStringLiteral("Složku %1 nelze vytvořit.").arg(QDir::toNativeSeparators(target));
    return false;
  }
  const QDir from(source);
  // Hidden entries are included; symbolic links are skipped, so the recursion cannot leave the
  // source tree or loop.
  for (const QFileInfo& entry : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
    if (entry.isSymLink()) continue;
    const QString dest = QDir(target).filePath(entry.fileName());
    // The first failing file or subfolder stops the whole copy; what was copied before stays in
    // place.
    if (entry.isDir() ? !copyFolder(entry.absoluteFilePath(), dest, error)
                      : !copyFile(entry.absoluteFilePath(), dest, error))
      return false;
  }
  return true;
}

}  // namespace

bool ReloadFromNetwork(const QString& netData, const QString& dataPath, const QString& openDataFile,
                       const std::function<void(const QString&)>& status, QString& error) {
  auto say = [&status](const QString& text) {
    if (status) status(text);
  };
  // An empty result means the network folder holds no data file.
  const QString source = FindDataFile(netData);
  if (source.isEmpty()) {
    error = QStringLiteral("Soubor %1 nebyl nalezen.")
                .arg(QDir::toNativeSeparators(netData + QStringLiteral("/iZorv.mdb")));
    return false;
  }
  // A blank or missing local folder is refused, not created.
  if (dataPath.trimmed().isEmpty() || !QFileInfo(::shell::findPathNoCase(dataPath)).isDir()) {
    error = QStringLiteral("Složka místních dat '%1' neexistuje.").arg(dataPath);
    return false;
  }
  const QString localFolder = ::shell::findPathNoCase(dataPath);
  const QString existing = FindDataFile(localFolder);
  // An existing local data file keeps its own name as the target; only without one is iZorv.mdb
  // created.
  const QString target = existing.isEmpty() ? QDir(localFolder).filePath(QStringLiteral("iZorv.mdb")) : existing;
  // Comparing both the files and the folders catches a network path that is just another spelling
  // of the local folder, before the copy could overwrite its own source.
  if (::shell::isSameFile(source, target) || ::shell::isSameFile(netData, localFolder)) {
    error = QStringLiteral("Síťová složka dat je totožná s místní složkou dat.");
    return false;
  }
  // The file behind the program's live connection is never replaced; the check comes before
  // anything is written.
  if (!openDataFile.isEmpty() && ::shell::isSameFile(target, openDataFile)) {
    error = QStringLiteral("Datový soubor %1 je otevřen tímto programem a nelze jej přepsat.")
                .arg(QDir::toNativeSeparators(target));
    return false;
  }

  say(QStringLiteral("Probíhá kopírování databáze..."));
  // The database goes first; if it fails, no folder is copied.
  if (!backupDatabase(source, target, error)) return false;

  const struct {
    const char* name;
    const char* text;
  } folders[] = {
      {"Dokumenty", "Probíhá kopírování dokumentů..."},
      {"Img", "Probíhá kopírování náhledů zařízení..."},
      {"ImgDokumenty", "Probíhá kopírování náhledů dokumentů..."},
      {"ImgServisy", "Probíhá kopírování náhledů oprav..."},
  };
  for (const auto& f : folders) {
    const QString from = ::shell::findPathNoCase(QDir(netData).filePath(QString::fromLatin1(f.name)));
    // A folder missing on the network is skipped, not an error.
    if (!QFileInfo(from).isDir()) continue;
    say(QString::fromUtf8(f.text));
    QString to = ::shell::findPathNoCase(QDir(localFolder).filePath(QString::fromLatin1(f.name)));
    // SetFolderAttributes runs on the local folder before its files are overwritten; the path is
    // then resolved again, and the copy uses that second result.
    SetFolderAttributes(to, AttrArchive, QStringLiteral("*.*"), true, false);
    to = ::shell::findPathNoCase(QDir(localFolder).filePath(QString::fromLatin1(f.name)));
    if (!copyFolder(from, to, error)) return false;
  }
  return true;
}

void CheckInCommand(frmMdiRiruda& w) {
  Q_UNUSED(w);
  long id = 0;
  // Without a list, a row or an Id there is nothing to check in; the warning tone is the only
  // response.
  if (!Neighbours::currentListDeviceId(id)) {
    izorv::WarningTone();
    return;
  }
  // In remote access the server link does the check-in and reports its own failures; with no link
  // installed nothing happens.
  if (lInternet) {
    if (IServerLink* link = Neighbours::serverLink()) link->Odemkni(id);
    return;
  }
  // Clearing another user's check-out on the central data is an administrator's.
  if (!oPristupy || !oPristupy->Administrator()) {
    Sound::systemBeep();
    ui::MsgBox(Pristupy::RefusalMessage(), ui::vbExclamation, Pristupy::RefusalTitle());
    return;
  }
  IDeviceList* list = Neighbours::deviceList();
  // currentListDeviceId succeeded, so the list exists; a Null or Empty lock value shows as an
  // empty user name.
  const vb::Variant holder = list->Field(QStringLiteral("zamek"));
  const QString name = holder.isNull() || holder.isEmpty() ? QString() : vb::CStr(holder);
  if (ui::MsgBox(QStringLiteral("Zrušit příznak zamčení záznamu uživatele ") + name +
                     QStringLiteral("?\r\nData editovaná uživatelem již nebude možné zaslat na server."),
                 ui::vbYesNo | ui::vbExclamation, kTitle) != ui::vbYes)
    return;
  // The lock is cleared in the database first, then the list's row is updated and only that row
  // redrawn, so the grid matches without reloading.
  db::DbGateway::MainConnection()->Execute(QStringLiteral("UPDATE Zarizeni SET Zamek = '' WHERE Id = ?"),
                                           {vb::Variant(int32_t(id))});
  list->SetField(QStringLiteral("zamek"), vb::Variant(QString()));
  list->Refresh(true);
}

void ReloadDataCommand(frmMdiRiruda& w) {
  db::DbConnection& conn = *db::DbGateway::MainConnection();
  // Locks are compared with the login; without a rights object the current user name stands in for
  // it.
  const vb::Variant login(oPristupy ? oPristupy->Login() : CurrentUserName());
  // Any device or report the user holds checked out blocks the reload before any question is
  // asked.
  if (QueryHasRow(conn, QStringLiteral("SELECT Id FROM Zarizeni WHERE Zamek = ?"), {login})) {
    ui::MsgBox(QStringLiteral("Máte zamčeny záznamy zařízení. Hromadné načtení dat nelze provést."),
               ui::vbInformation | ui::vbOKOnly, kTitle);
    return;
  }
  if (QueryHasRow(conn, QStringLiteral("SELECT Id FROM Revize WHERE Zamek = ?"), {login})) {
    ui::MsgBox(QStringLiteral("Máte zamčeny záznamy revizí. Hromadné načtení dat nelze provést."),
               ui::vbInformation | ui::vbOKOnly, kTitle);
    return;
  }

  if (lInternet) {
    if (ui::MsgBox(QStringLiteral("Načíst hramadně data ze serveru?"), ui::vbYesNo, kTitle) != ui::vbYes) return;
    IServerLink* link = Neighbours::serverLink();
    if (!link) {
      izorv::WarningTone();
      return;
    }
    // Synchronizuj reports its own failures; after a successful one the locks of every record in
    // Zarizeni and Revize are cleared, not only the user's.
    if (!link->Synchronizuj()) return;
    ui::LongWork work;
    conn.Execute(QStringLiteral("UPDATE Zarizeni SET Zamek = ''"));
    conn.Execute(QStringLiteral("UPDATE Revize SET Zamek = ''"));
    ui::LongWork::pump();
    if (IDeviceList* list = Neighbours::deviceList()) {
      // Clearing the columns makes Run build them anew, and the nullptr makes the list query the
      // current section itself.
      list->ClearColumns();
      list->Run(nullptr, false);
      // The reloaded list may hold devices where it held none, or none now: its commands
      // follow its rows, as after a change of section.
      list->NastavMenu();
    }
    return;
  }

  if (ui::MsgBox(QStringLiteral("Načíst hramadně data z firemní sítě?"), ui::vbYesNo, kTitle) != ui::vbYes) return;
  // DataPath is not checked here; ReloadFromNetwork refuses a blank or missing local folder.
  const QString dataPath = SettingText(QStringLiteral("DataPath"));
  const QString netData = SettingText(QStringLiteral("NetData"));
  // These checks repeat those of ReloadFromNetwork so the user gets a message about the network
  // folder before the long work starts.
  if (netData.trimmed().isEmpty() || !QFileInfo(::shell::findPathNoCase(netData)).isDir()) {
    ui::MsgBox(
        QStringLiteral("Síťová cesta k datům nebyla nalezena. Zkontrolujte připojení do sítě a nastavení programu."),
        ui::vbExclamation, kTitle);
    return;
  }
  if (FindDataFile(netData).isEmpty()) {
    ui::MsgBox(
        QStringLiteral("Soubor ") + netData + QStringLiteral("/iZorv.mdb nebyl nalezen. Načtení dat nebude provedeno."),
        ui::vbExclamation, kTitle);
    return;
  }
  QString error;
  bool ok;
  {
    // The copy is long data work: windows repaint, user input and commands wait.
    ui::LongWork work;
    // The open connection's file is passed so the copy refuses to overwrite it; each progress text
    // goes to the long-work status.
    ok = ReloadFromNetwork(
        ::shell::findPathNoCase(netData), dataPath, conn.filePath(),
        [&work](const QString& text) { work.setStatus(text); }, error);
  }
  // Runs after the block, so the long work has ended before the status panel is cleared and the
  // result is shown.
  w.SetStatusPanel(1, QString());
  if (ok)
    ui::MsgBox(QStringLiteral("Synchronizace dat provedena."), ui::vbInformation, kTitle);
  else
    ui::MsgBox(QStringLiteral("Synchronizace dat se nezdařila.\r\n") + error, ui::vbCritical, kTitle);
}

}  // namespace izorv::shell
