#pragma once
// The server's users: one line per user, "login:iterations:salt:hash" (salt and hash in
// Base64; the hash is PBKDF2 with SHA-256 of the password). No password is kept in the clear.

#include <QHash>
#include <QString>

namespace izorv::server {

class UserFile {
 public:
  // Reads the file; false (with the reason) when it cannot be read or a line is malformed.
  bool load(const QString& path, QString* error = nullptr);
  // True when the login is known and the password is its own.
  bool verify(const QString& login, const QString& password) const;
  bool isEmpty() const { return m_users.isEmpty(); }

  // The line of a user with a fresh random salt.
  static QString entry(const QString& login, const QString& password, int iterations = 100000);
  // Adds or replaces the user's line in the file (written to a temporary name and renamed).
  static bool setUser(const QString& path, const QString& login, const QString& password, QString* error = nullptr,
                      int iterations = 100000);

 private:
  struct User {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
  };
  QHash<QString, User> m_users;  // by login, case-folded
};

}  // namespace izorv::server
