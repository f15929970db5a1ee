#include "app/datafiles/BackupFolder.h"

#include "app/datafiles/DataFilesLog.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>

namespace izorv::datafiles {

namespace {

QString caption() { return QString::fromUtf8(kCaption); }

int tell(const QString& text, int style) {
  Sound::systemBeep();
  return ui::MsgBox(text, style, caption());
}

// The nearest folder of the path that exists (the path itself when it does).
QString existingAncestor(const QString& path) {
  QString p = QDir::cleanPath(path);
  while (!QFileInfo(p).exists()) {
    const QString up = QFileInfo(p).path();
    if (up == p) break;
    p = up;
  }
  return p;
}

bool isFolder(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The write-failure dialog: the write-protection text for a file system mounted read-only,
// else the step's own text; true for Retry.
bool askRetry(int err, const QString& mount, const QString& ownText) {
  const QString text =
      err == EROFS ? QStringLiteral("Médium v jednotce  ") + mount + QStringLiteral(": je chráněno proti zápisu.")
                   : ownText;
  return tell(text, ui::vbRetryCancel + ui::vbExclamation) == ui::vbRetry;
}

// True when the block device lies on a removable medium (its disk says so in sysfs).
bool isRemovableDevice(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  const QString block =
      QFileInfo(QStringLiteral("/sys/class/block/") + QFile::decodeName(device.mid(5))).canonicalFilePath();
  if (block.isEmpty()) return false;
  // A partition has no flag of its own: its disk, the folder above, has it.
  for (const QString& dir : {block, QFileInfo(block).path()}) {
    QFile flag(dir + QStringLiteral("/removable"));
    if (flag.open(QIODevice::ReadOnly)) return flag.readAll().trimmed() == "1";
  }
  return false;
}

// Creates a file of a new name in the folder and deletes it; 0 or the errno of the failure.
int writeTest(const QString& folder) {
  QByteArray name = QFile::encodeName(InFolder(folder, QStringLiteral(".izorv-zkouska-XXXXXX")));
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return errno;
  ::close(fd);
  if (::unlink(name.constData()) != 0) return errno;
  return 0;
}

}  // namespace

bool SameFile(const QString& a, const QString& b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  if (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath()) return true;
  struct stat sa {};
  struct stat sb {};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString InFolder(const QString& folder, const QString& name) {
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

DriveInfo LookUpDrive(const QString& path) {
  // The mount point of the file system that holds the folder (or would hold it); one that
  // is mounted but cannot tell its state does not answer.
  const QStorageInfo storage(existingAncestor(path));
  DriveInfo drive;
  drive.mount = storage.rootPath();
  drive.found = !drive.mount.isEmpty();
  if (!drive.found) drive.mount = QDir::cleanPath(path);
  drive.ready = storage.isValid() && storage.isReady();
  drive.fsType = storage.fileSystemType().toLower();
  drive.removable = drive.found && isRemovableDevice(storage.device());
  return drive;
}

QString DriveRefusal(const DriveInfo& drive, bool forWriting) {
  const QString invalid = QStringLiteral("Jednotka  ") + drive.mount + QStringLiteral(" je neplatná.");
  if (!drive.found) return invalid;
  if (forWriting && (drive.fsType == "iso9660" || drive.fsType == "udf")) return invalid;
  if (!drive.ready)
    return drive.removable ? QStringLiteral("Jednotka  ") + drive.mount + QStringLiteral(": není připravena.")
                           : invalid;
  return QString();
}

bool CheckBackupPath(const QString& path, bool forWriting) {
  if (path.trimmed().isEmpty() || !QDir::isAbsolutePath(path)) {
    tell(QStringLiteral("Cesta pro zálohu dat je neplatná."), ui::vbCritical);
    return false;
  }
  const DriveInfo drive = LookUpDrive(path);
  const QString refusal = DriveRefusal(drive, forWriting);
  if (!refusal.isEmpty()) {
    tell(refusal, ui::vbCritical);
    return false;
  }
  const QString& mount = drive.mount;

  if (!isFolder(path)) {
    if (!forWriting) {
      tell(QStringLiteral("Zadaná složka neexistuje"), ui::vbExclamation);
      return false;
    }
    if (tell(QStringLiteral("Zadaná složka neexistuje. Chcete ji vytvořit ?"), ui::vbOKCancel + ui::vbQuestion) !=
        ui::vbOK)
      return false;
    // The last level only: a missing parent makes the creation fail.
    for (;;) {
      if (::mkdir(QFile::encodeName(QDir::cleanPath(path)).constData(), 0777) == 0) return true;
      const int err = errno;
      qCInfo(lcDataFiles) << "backup folder not created:" << path << err;
      if (!askRetry(err, mount,
                    QStringLiteral("Na jednotce  ") + mount + QStringLiteral(": nelze vytvořit zadanou složku.")))
        return false;
      if (isFolder(path)) return true;
    }
  }

  if (forWriting) {
    for (;;) {
      const int err = writeTest(path);
      if (err == 0) break;
      qCInfo(lcDataFiles) << "backup folder not writable:" << path << err;
      if (!askRetry(err, mount, QStringLiteral("Na jednotku  ") + mount + QStringLiteral(": nelze zapisovat.")))
        return false;
    }
  }
  return true;
}

QString MarkerLine(const QDate& date, const QString& version) {
  return date.toString(QStringLiteral("dd.MM.yyyy")) + version + QStringLiteral("\r\n");
}

QString ReadMarker(const QString& folder, int maxChars) {
  if (folder.trimmed().isEmpty()) return QString();
  QFile f(InFolder(folder, QString::fromLatin1(kMarkerName)));
  if (!f.open(QIODevice::ReadOnly)) return QString();
  // The marker holds digits and full stops only: one character per byte.
  const QByteArray bytes = f.read(maxChars);
  return QString::fromLatin1(bytes);
}

bool MarkerVersionMatches(const QString& versionText, int major, int minor) {
  const auto part = [](QString& rest, int& value) {
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 1) return false;  // missing, or at the first position
    const double v = vb::Val(rest.left(dot));
    if (!std::isfinite(v) || v != std::floor(v)) return false;
    value = int(v);
    rest = rest.mid(dot + 1);
    return true;
  };
  QString rest = versionText;
  int ma = 0;
  int mi = 0;
  if (!part(rest, ma) || ma != major) return false;
  if (!part(rest, mi) || mi != minor) return false;
  return true;
}

bool VersionMajorMinor(const QString& version, int& major, int& minor) {
  QString rest = version.trimmed();
  for (int* out : {&major, &minor}) {
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 1) return false;
    const double v = vb::Val(rest.left(dot));
    if (!std::isfinite(v) || v != std::floor(v)) return false;
    *out = int(v);
    rest = rest.mid(dot + 1);
  }
  return true;
}

}  // namespace izorv::datafiles
