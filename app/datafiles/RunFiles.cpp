#include "app/datafiles/RunFiles.h"

#include "app/datafiles/BackupFolder.h"
#include "app/datafiles/DataFilesLog.h"
#include "platform/vbrt/RuntimeError.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace izorv::datafiles {

namespace {

constexpr long errPathAccess = 75;  // the runtime's "Path/File access error"
constexpr int kRandomChars = 6;     // what mkstemp puts in place of its XXXXXX
constexpr int kAttempts = 10;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// The lock of a run on the first byte of its file; SQLite locks bytes far beyond, so that a
// database file can carry both. `wait` waits while another holds it.
int lockFirstByte(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A name that a run makes: the prefix and six letters or digits.
bool isRunFileName(const QString& name, const QString& prefix) {
  if (name.size() != prefix.size() + kRandomChars || !name.startsWith(prefix)) return false;
  for (qsizetype i = prefix.size(); i < name.size(); ++i) {
    const char16_t c = name.at(i).unicode();
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))) return false;
  }
  return true;
}

}  // namespace

RunFile::RunFile(const QString& folder, const QString& prefix, const char* source) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    QByteArray name = encoded(InFolder(folder, prefix + QString(kRandomChars, QLatin1Char('X'))));
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      vb::raise(errPathAccess, QString::fromLatin1(source),
                QStringLiteral("Ve složce %1 nelze vytvořit soubor: %2")
                    .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(err))));
    }
    const int err = lockFirstByte(fd, F_WRLCK, true);
    if (err != 0) qCInfo(lcDataFiles) << "no lock on" << name << err;  // nobody else can lock it either
    // A run that cleaned up between the creation and the lock took the file for a
    // leftover; a new name is taken.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      m_path = QFile::decodeName(name);
      m_fd = fd;
      return;
    }
    ::close(fd);
  }
  vb::raise(errPathAccess, QString::fromLatin1(source),
            QStringLiteral("Ve složce %1 nelze vytvořit soubor.").arg(QDir::toNativeSeparators(folder)));
}

RunFile::~RunFile() {
  if (!m_keep) ::unlink(encoded(m_path).constData());
  ::close(m_fd);
}

void RemoveLeftovers(const QString& folder, const QStringList& prefixes) {
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& name : names) {
    bool ours = false;
    for (const QString& prefix : prefixes) ours = ours || isRunFileName(name, prefix);
    if (!ours) continue;
    const QString path = InFolder(folder, name);
    const QByteArray file = encoded(path);
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;  // a link, or gone meanwhile
    struct stat held {};
    struct stat named {};
    // Nobody holds it: the run that made it has ended. The lock is kept while the file goes,
    // so that no run can take the name up meanwhile.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && lockFirstByte(fd, F_RDLCK, false) == 0 &&
        ::lstat(file.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      if (::unlink(file.constData()) == 0) {
        qCInfo(lcDataFiles) << "removed the leftover of an interrupted run:" << path;
        for (const char* journal : {"-journal", "-wal", "-shm"}) ::unlink((file + journal).constData());
      } else {
        qCWarning(lcDataFiles) << "leftover of an interrupted run not removed:" << path << std::strerror(errno);
      }
    }
    ::close(fd);
  }
}

}  // namespace izorv::datafiles
