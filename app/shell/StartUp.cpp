#include "app/shell/StartUp.h"

#include <fcntl.h>
#include <unistd.h>
#include <QAction>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>

#include "app/core/ConvertData.h"
#include "app/core/Globals.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/core/WarningTone.h"
#include "app/shell/ShellLog.h"
#include "app/shell/ShellSql.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbError.h"
#include "platform/db/DbGateway.h"
#include "platform/shell/PathNoCase.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

int s_instanceFd = -1;

bool isFolder(const QString& path) {
  return !path.trimmed().isEmpty() && QFileInfo(::shell::findPathNoCase(path)).isDir();
}

// The data version stored in S_Verze; empty when the table, its row or its value is missing.
// Any other failure to read it (a busy file, an I/O error, a damaged page) raises: it must
// not pass for an old file that needs converting.
QString storedDataVersion(db::DbConnection& conn) {
  QList<Row> rows;
  try {
    rows = QueryRows(conn, QStringLiteral("SELECT Verze FROM S_Verze LIMIT 1"));
  } catch (const vb::RuntimeError& e) {
    if (e.number() != db::errDbNoTable) throw;
    qCInfo(lcShell) << "the data file has no version table:" << vb::describe(e);
    return QString();
  }
  if (rows.isEmpty() || rows.first().value(0).isNull()) return QString();
  return vb::CStr(rows.first().value(0)).trimmed();
}

bool wellFormed(const QString& version) { return VersionMajor(version) >= 0 && VersionMinor(version) >= 0; }

// The remote-access clean-up empties the lock and login tables: only of the workstation's
// own copy, never of the shared data file (the network folder, or the shared folder named
// as the other data file).
bool isSharedDataFile(const QString& dataFile) {
  for (const char* name : {"NetData", "LokalPath"}) {
    const QString folder = SettingText(QString::fromLatin1(name));
    if (folder.trimmed().isEmpty()) continue;
    const QString other = FindDataFile(folder);
    if (!other.isEmpty() && ::shell::isSameFile(other, dataFile)) return true;
  }
  return false;
}

}  // namespace

QString FindDataFile(const QString& folder) {
  if (folder.trimmed().isEmpty()) return QString();
  const QString path = ::shell::findPathNoCase(QDir(folder).filePath(QString::fromLatin1(kDataFileName)));
  return QFileInfo(path).isFile() ? path : QString();
}

// ---- one instance ------------------------------------------------------------------------

QString InstanceLockPath(const QString& programFolder) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath() + QStringLiteral("/iZorv-") + QString::number(::geteuid());
  const QByteArray key =
      QCryptographicHash::hash(QFileInfo(programFolder).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
  return QDir(dir).filePath(QStringLiteral("iZorv-") + QString::fromLatin1(key.left(16)) + QStringLiteral(".lock"));
}

bool AcquireInstanceLock(const QString& programFolder) {
  const QString path = InstanceLockPath(programFolder);
  QDir().mkpath(QFileInfo(path).absolutePath());
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    return false;
  }
  ReleaseInstanceLock();
  s_instanceFd = fd;
  return true;
}

void ReleaseInstanceLock() {
  if (s_instanceFd >= 0) ::close(s_instanceFd);
  s_instanceFd = -1;
}

// ---- version -------------------------------------------------------------------------------

int CompareDataVersion(const QString& dataVersion) {
  const int major = VersionMajor(dataVersion);
  const int minor = VersionMinor(dataVersion);
  if (major < 0 || minor < 0) return -1;
  const QString program = frmMdiRiruda::ProgramVersion();
  if (major != VersionMajor(program)) return major > VersionMajor(program) ? 1 : -1;
  if (minor != VersionMinor(program)) return minor > VersionMinor(program) ? 1 : -1;
  return 0;
}

// ---- the start-up ------------------------------------------------------------------------

StartUpResult RunStartUp(frmMdiRiruda& w, const QString& programFolder) {
  const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());

  // One instance per user and installation.
  if (!AcquireInstanceLock(folder)) {
    izorv::WarningTone();
    ui::MsgBox(QStringLiteral("Program již je spuštěn."), ui::vbCritical | ui::vbOKOnly, QStringLiteral("iZorv"));
    return StartUpResult::Ended;
  }

  cRegSuffix = RegSuffixFromFolder(folder);

  // Remote access or the shared data, and the folder chosen for the data.
  QString chosen;
  if (SettingText(QStringLiteral("Internet")) == QLatin1String("1")) {
    w.SetStatusPanel(2, QStringLiteral("Internet"));
    lInternet = true;
    bool network = false;
    if (SettingText(QStringLiteral("AutoNet")) == QLatin1String("1")) {
      const QString netData = SettingText(QStringLiteral("NetData"));
      if (isFolder(netData) && ui::MsgBox(QStringLiteral("Je umožněno připojení do firemní sítě. Připojit?"),
                                          ui::vbYesNo, QStringLiteral("iZorv")) == ui::vbYes) {
        network = true;
        if (QAction* server = w.MenuItem(QStringLiteral("mnuServer"))) server->setData(QStringLiteral("Internet"));
        w.SetStatusPanel(2, QStringLiteral("Intranet"));
        lInternet = false;
        chosen = netData;
      }
    }
    if (!network) chosen = SettingText(QStringLiteral("DataPath"));
  } else {
    w.SetStatusPanel(2, QStringLiteral("Intranet"));
    lInternet = false;
    chosen = SettingText(QStringLiteral("DataPath"));
  }

  // The data folder, falling back to the program folder.
  QString dataFile;
  if (chosen.trimmed().isEmpty()) {
    cDataPath = folder;
  } else if ((dataFile = FindDataFile(chosen)).isEmpty()) {
    izorv::WarningTone();
    ui::MsgBox(QStringLiteral("Data aplikace nebyla nalezena na nastaveném umístění ") + chosen +
                   QStringLiteral("\r\nBude otevřen implicitní datový soubor ") + folder + QLatin1Char('/') +
                   QString::fromLatin1(kDataFileName),
               ui::vbExclamation | ui::vbOKOnly, QStringLiteral("iZorv"));
    cDataPath = folder;
  } else {
    cDataPath = QFileInfo(dataFile).absolutePath();
  }
  if (dataFile.isEmpty()) dataFile = FindDataFile(cDataPath);
  const QString shownFile =
      dataFile.isEmpty() ? cDataPath + QLatin1Char('/') + QString::fromLatin1(kDataFileName) : dataFile;

  w.ShowSplash();

  // A read-only data file is made writable; a failure here is left to the opening.
  if (!dataFile.isEmpty()) {
    const QFileDevice::Permissions p = QFile::permissions(dataFile);
    if (!(p & QFileDevice::WriteOwner)) QFile::setPermissions(dataFile, p | QFileDevice::WriteOwner);
  }

  // Open the data file.
  auto& connections = db::DbGateway::Connections();
  if (!dataFile.isEmpty()) {
    try {
      connections.Add(dataFile, QStringLiteral("Admin"), QString(), -1, QString());
    } catch (const vb::RuntimeError& e) {
      qCWarning(lcShell) << "opening the data file" << dataFile << "failed:" << vb::describe(e);
    }
  }
  if (connections.Count() == 0) {
    Sound::systemBeep();
    ui::MsgBox(
        QStringLiteral("Nelze se připojit na databázi ") + shownFile + QStringLiteral(". Aplikace bude ukončena."),
        ui::vbCritical | ui::vbOKOnly, QStringLiteral("Zorv"));
    return StartUpResult::Ended;
  }
  db::DbConnection& conn = *db::DbGateway::MainConnection();

  // The data version: the file's, else the settings' fallback, else 1.0.0 (written).
  QString version;
  try {
    version = storedDataVersion(conn);
  } catch (const vb::RuntimeError& e) {
    qCWarning(lcShell) << "reading the data version of" << shownFile << "failed:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Nelze přečíst verzi datového souboru ") + shownFile + QStringLiteral(":\r\n") +
                   e.description() + QStringLiteral("\r\nProgram bude ukončen."),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("Otevření dat"));
    return StartUpResult::Ended;
  }
  if (version.isEmpty() || !wellFormed(version)) {
    version = SettingText(QStringLiteral("Verze"));
    if (version.trimmed().isEmpty()) {
      version = QStringLiteral("1.0.0");
      RegistryCreateValue(HKEY_CURRENT_USER, SettingsKey(), REG_SZ, vb::Variant(QStringLiteral("Verze")),
                          vb::Variant(version));
    }
  }
  w.cVerzeProgramu = version;

  const int cmp = CompareDataVersion(version);
  if (cmp > 0) {
    izorv::WarningTone();
    ui::MsgBox(QStringLiteral("Verze programu (") + frmMdiRiruda::ProgramVersion() +
                   QStringLiteral(") je nižší než verze datového souboru ") + shownFile + QStringLiteral(". (") +
                   version + QStringLiteral(" )\r\nProgram bude ukončen."),
               ui::vbCritical | ui::vbOKOnly, QStringLiteral("Otevření dat"));
    return StartUpResult::Ended;
  }
  if (cmp < 0) {
    bool converted = false;
    try {
      converted = ConvertData(version);
    } catch (const std::exception& e) {
      qCWarning(lcShell) << "the data conversion failed:" << vb::describe(e);
      converted = false;
    }
    if (!converted) {
      ui::MsgBox(
          QStringLiteral("Nezdařila se konverze dat nezbytná pro funkci nové verze programu. Program bude ukončen."),
          ui::vbCritical | ui::vbOKOnly, QStringLiteral("Konverze dat"));
      return StartUpResult::Ended;
    }
  }

  // Tables the program reads besides the application tables (the order texts came later)
  // are created empty in a file that lacks them; a file that cannot take them still opens.
  try {
    CreateMissingSupplementaryTables(conn);
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "the supplementary tables could not be created:" << vb::describe(e);
  }

  // Remote access: the lock and login rows of the workstation's own copy belong to no
  // living session. A copy that cannot be cleaned (damaged, read-only, in use) ends the
  // start-up with a message rather than an error escaping it.
  if (lInternet && !isSharedDataFile(conn.filePath())) {
    try {
      conn.Execute(QStringLiteral("DELETE FROM S_Lock"));
      conn.Execute(QStringLiteral("DELETE FROM S_Prihlaseni"));
    } catch (const vb::RuntimeError& e) {
      ui::MsgBox(QStringLiteral("Nelze vyprázdnit tabulky zámků a přihlášení v datovém souboru ") + shownFile +
                     QStringLiteral(":\r\n") + e.description() + QStringLiteral("\r\nProgram bude ukončen."),
                 ui::vbCritical | ui::vbOKOnly, QStringLiteral("iZorv"));
      return StartUpResult::Ended;
    }
  }

  w.show();

  // The sleep settings: restored into the check marks, applied once the start-up is over.
  bool anyPower = false;
  const struct {
    const char* item;
    const char* value;
  } power[] = {{"mnuPowerEndApplication", "POWEREND"}, {"mnuPowerDisableSuspend", "POWERDISABLE"}};
  for (const auto& p : power) {
    const bool on = vb::Val(SettingText(QString::fromLatin1(p.value))) != 0;
    if (QAction* item = w.MenuItem(QString::fromLatin1(p.item))) item->setChecked(on);
    anyPower = anyPower || on;
  }
  if (anyPower) QTimer::singleShot(300, &w, [&w] { emit w.powerSettingsChanged(); });

  return StartUpResult::Started;
}

}  // namespace izorv::shell
