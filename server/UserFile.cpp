#include "server/UserFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace izorv::server {

namespace {

// Always 32 bytes, the only hash length parse() accepts.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, 32);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  // Only a length difference returns early; equal lengths are always compared to the last byte.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A ':' would split the entry into wrong fields and a newline would split it into two lines; the
// length counts UTF-16 code units.
bool validLogin(const QString& login) {
  return !login.isEmpty() && login.size() <= 30 && !login.contains(QLatin1Char(':')) &&
         !login.contains(QLatin1Char('\n'));
}

// An exclusive lock on a file beside the users file, held while it lives.
class FileLock {
 public:
  explicit FileLock(const QString& path)
      : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    // An interrupted wait is retried; any other failure closes the descriptor and leaves held()
    // false.
    while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~FileLock() {
    if (m_fd >= 0) ::close(m_fd);  // closing gives the lock back
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// A file's modification time goes by the system clock's coarse tick (milliseconds; seconds on
// some file systems): a change made in the same tick as the one a read saw bears the same time.
// The time of a read is trusted only once the file's time is this much older.
constexpr qint64 kTrustedAgeNs = 2'000'000'000;

}  // namespace

std::optional<QByteArray> UserFile::readChanged(QFile& file) {
  timespec clock{};
  ::clock_gettime(CLOCK_REALTIME, &clock);  // before the file's state: a later change is later than this
  struct stat st {};
  if (::fstat(file.handle(), &st) == 0) {
    const Stamp now{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                    qint64(st.st_mtim.tv_nsec)};
    // The same stamp means the content is not read again, and contentReads() does not grow.
    if (m_readStamp == now) return std::nullopt;
    // Example: clock at 100.5 s and file time at 99.0 s give an age of 1.5e9 ns, below
    // kTrustedAgeNs, so no stamp is kept and the next reread reads the content again.
    const qint64 age = (qint64(clock.tv_sec) - now.seconds) * 1'000'000'000 + (qint64(clock.tv_nsec) - now.nanoseconds);
    m_readStamp = age >= kTrustedAgeNs ? std::optional<Stamp>(now) : std::nullopt;
  } else {
    // Without fstat there is no stamp, so every reread reads the content.
    m_readStamp.reset();
  }
  ++m_contentReads;
  return file.readAll();
}

bool UserFile::load(const QString& path, QString* error) {
  m_path = path;
  m_users.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("the users file %1 cannot be read").arg(path);
    return false;
  }
  // With no stamp the comparison in readChanged cannot match, so load always reads the content.
  m_readStamp.reset();
  const QByteArray content = readChanged(file).value_or(QByteArray());
  // Both digests start at this content, so a later reread of the same bytes is Same.
  m_lastRead = m_inUse = QCryptographicHash::hash(content, QCryptographicHash::Sha256);
  return parse(content, path, error);
}

bool UserFile::parse(const QByteArray& content, const QString& path, QString* error) {
  m_users.clear();
  m_standInIterations = 0;
  int lineNo = 0;
  for (const QByteArray& raw : content.split('\n')) {
    ++lineNo;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList parts = line.split(QLatin1Char(':'));
    bool ok = false;
    // A line without exactly four fields gets iterations 0 and ok false, so it is refused below;
    // value() gives empty strings for missing fields.
    const int iterations = parts.size() == 4 ? parts[1].toInt(&ok) : 0;
    Check u{iterations, QByteArray::fromBase64(parts.value(2).toLatin1()),
            QByteArray::fromBase64(parts.value(3).toLatin1()), true};
    // One bad line fails the whole parse and leaves no users.
    if (!ok || iterations < 1 || u.salt.isEmpty() || u.hash.size() != 32 || !validLogin(parts[0])) {
      if (error) *error = QStringLiteral("line %1 of %2 is no user entry").arg(lineNo).arg(path);
      m_users.clear();
      return false;
    }
    // A login given twice, in any letter case, keeps its last line.
    m_users.insert(parts[0].toCaseFolded(), u);
    m_standInIterations = std::max(m_standInIterations, iterations);
  }
  if (m_standInIterations == 0) m_standInIterations = 100000;
  return true;
}

UserFile::Reread UserFile::reread(QString* error) {
  QFile file(m_path);
  const bool readable = file.open(QIODevice::ReadOnly);
  QByteArray content;
  if (readable) {
    std::optional<QByteArray> changed = readChanged(file);
    if (!changed) return Reread::Same;  // the content read last
    content = std::move(*changed);
  } else {
    m_readStamp.reset();
  }
  // An unreadable file has the empty digest, so a second unreadable read equals m_lastRead and is
  // Same: the refusal is reported once.
  const QByteArray digest = readable ? QCryptographicHash::hash(content, QCryptographicHash::Sha256) : QByteArray();
  if (digest == m_lastRead) return Reread::Same;
  m_lastRead = digest;
  // Content that returns to what is in use is not parsed again.
  if (digest == m_inUse) return Reread::Same;  // back to the content of the users
  if (!readable) {
    if (error) *error = QStringLiteral("the users file %1 cannot be read: %2").arg(m_path, file.errorString());
    return Reread::Refused;
  }
  // Parsing into a separate object leaves the current users untouched when it fails.
  UserFile read;
  if (!read.parse(content, m_path, error)) return Reread::Refused;
  // Unlike load(), a reread refuses a file with no users.
  if (read.isEmpty()) {
    if (error) *error = QStringLiteral("the users file %1 names no user").arg(m_path);
    return Reread::Refused;
  }
  m_users = std::move(read.m_users);
  m_standInIterations = read.m_standInIterations;
  m_inUse = digest;
  return Reread::Changed;
}

bool UserFile::stands(const QString& login, const QByteArray& hash) const {
  const auto it = m_users.constFind(login.toCaseFolded());
  return it != m_users.cend() && it->hash == hash;
}

UserFile::Check UserFile::check(const QString& login) const {
  const auto it = m_users.constFind(login.toCaseFolded());
  if (it != m_users.cend()) return *it;
  // The same work as for a known user, so that the time tells nothing.
  return Check{m_standInIterations, QByteArrayLiteral("unknown-user-salt"), QByteArray(32, '\0'), false};
}

bool UserFile::Check::matches(const QString& password) const {
  // The key is derived before known is checked, so an unknown login costs the same work.
  const bool same = sameBytes(derive(password, salt, iterations), hash);
  return known && same;
}

QString UserFile::entry(const QString& login, const QString& password, int iterations) {
  // 16 bytes are filled as four 32-bit words.
  QByteArray salt(16, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
  return login + QLatin1Char(':') + QString::number(iterations) + QLatin1Char(':') +
         QString::fromLatin1(salt.toBase64()) + QLatin1Char(':') +
         QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool UserFile::setUser(const QString& path, const QString& login, const QString& password, QString* error,
                       int iterations) {
  if (!validLogin(login)) {
    if (error) *error = QStringLiteral("a login is 1 to 30 characters without ':'");
    return false;
  }
  const QString line = entry(login, password, iterations);  // the hash before the lock: it takes a while
  // The lock is on a separate file because QSaveFile replaces the users file by renaming a new one
  // into place.
  const FileLock lock(path + QStringLiteral(".lock"));
  if (!lock.held()) {
    if (error) *error = QStringLiteral("the users file %1 cannot be locked").arg(path);
    return false;
  }
  QStringList lines;
  QFile old(path);
  if (old.exists()) {
    if (!old.open(QIODevice::ReadOnly | QIODevice::Text)) {
      if (error) *error = QStringLiteral("the users file %1 cannot be read").arg(path);
      return false;
    }
    while (!old.atEnd()) {
      const QString line = QString::fromUtf8(old.readLine()).trimmed();
      // Lines of the same login (compared case-insensitively) and blank lines are dropped; comment
      // lines and other users are kept.
      if (line.section(QLatin1Char(':'), 0, 0).compare(login, Qt::CaseInsensitive) != 0 && !line.isEmpty())
        lines << line;
    }
  }
  // The new or replaced entry always goes last.
  lines << line;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    if (error) *error = QStringLiteral("the users file %1 cannot be written").arg(path);
    return false;
  }
  // Only the owner may read or write the new file.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  // Until commit succeeds the old users file stays as it was.
  if (!file.commit()) {
    if (error) *error = QStringLiteral("the users file %1 cannot be written").arg(path);
    return false;
  }
  return true;
}

}  // namespace izorv::server
