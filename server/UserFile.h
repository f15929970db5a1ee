#pragma once
// The server's users: one line per user, "login:iterations:salt:hash" (salt and hash in
// Base64; the hash is PBKDF2 with SHA-256 of the password). No password is kept in the clear.
// The file can be read again while the server runs: changed content that is good takes the
// place of the users read before.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class QFile;

namespace izorv::server {

class UserFile {
 public:
  // What checking a password of one login takes: the user's salt, iteration count and hash,
  // or, for a login the file does not know, a stand-in of the same cost that never matches.
  // It holds its own copies, so that the hash can run on any thread.
  struct Check {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
    bool known = false;
    // Runs the hash: true when the login is known and the password is its own.
    bool matches(const QString& password) const;
  };

  // Reads the file; false (with the reason) when it cannot be read or a line is malformed.
  bool load(const QString& path, QString* error = nullptr);
  // Reads the file of load() again. Content that has changed since it was last read and is
  // good (readable, every line a user's, at least one user) takes the users' place: Changed.
  // Content that is not good leaves the users as they were, and *error says why: Refused, once
  // for that content (read again unchanged, or back to the users' own, it is Same). The
  // content is read only when the file's size, modification time or identity (device and
  // inode) differ from those of the last read, or when it was changed so shortly before that
  // read that a later change could bear the same time.
  enum class Reread { Same, Changed, Refused };
  Reread reread(QString* error = nullptr);
  // How often the file's content has been read (by load() and reread()), counted for the tests.
  quint64 contentReads() const { return m_contentReads; }
  Check check(const QString& login) const;
  // True while the login's line is the one with that password hash: what was let in under
  // that line may go on.
  bool stands(const QString& login, const QByteArray& hash) const;
  // True when the login is known and the password is its own.
  bool verify(const QString& login, const QString& password) const { return check(login).matches(password); }
  bool isEmpty() const { return m_users.isEmpty(); }

  // The line of a user with a fresh random salt.
  static QString entry(const QString& login, const QString& password, int iterations = 100000);
  // Adds or replaces the user's line in the file (written to a temporary name and renamed).
  // Several at once each keep the others' users: the rewrite holds a lock on the file
  // "<path>.lock" beside it.
  static bool setUser(const QString& path, const QString& login, const QString& password, QString* error = nullptr,
                      int iterations = 100000);

 private:
  bool parse(const QByteArray& content, const QString& path, QString* error);
  // Reads the open file's content when it differs from the last read by its size, time or
  // identity; no value when the last read's content stands.
  std::optional<QByteArray> readChanged(QFile& file);

  QHash<QString, Check> m_users;  // by login, case-folded
  // The cost of the stand-in check: the users' own iteration count (the highest of them).
  int m_standInIterations = 100000;
  QString m_path;
  // Digests of the users' content and of the content read last (good or not; empty when the
  // file could not be read).
  QByteArray m_inUse;
  QByteArray m_lastRead;
  // The file as it was at the last read of its content: device, inode, size and modification
  // time; none when it was not read or changed too shortly before the read to be told apart
  // from a later change.
  struct Stamp {
    quint64 device = 0, inode = 0;
    qint64 size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::optional<Stamp> m_readStamp;
  quint64 m_contentReads = 0;
};

}  // namespace izorv::server
