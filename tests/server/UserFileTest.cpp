// The users file's password check: an unknown login costs as much as a known one, so that
// the answer's time does not tell which logins exist.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "server/UserFile.h"

namespace {

TEST(UserFileCheck, AnUnknownLoginIsCheckedAtTheUsersOwnCost) {
  const struct {
    const char* what;
    QList<int> iterations;  // of the users in the file
    int standIn;
  } cases[] = {
      {"the count every user has", {100000, 100000}, 100000},
      {"a count below the usual one", {2000}, 2000},
      {"counts that differ: the highest", {3000, 20000, 5000}, 20000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("users"));
    for (int i = 0; i < k.iterations.size(); ++i)
      ASSERT_TRUE(izorv::server::UserFile::setUser(path, QStringLiteral("user%1").arg(i), QStringLiteral("heslo"),
                                                   nullptr, k.iterations[i]));
    izorv::server::UserFile users;
    ASSERT_TRUE(users.load(path));
    for (const QString& login : {QStringLiteral("nobody"), QStringLiteral("x"), QString()}) {
      const izorv::server::UserFile::Check check = users.check(login);
      EXPECT_EQ(check.iterations, k.standIn) << login.toStdString();
      EXPECT_FALSE(check.matches(QStringLiteral("heslo"))) << login.toStdString();
    }
    EXPECT_TRUE(users.verify(QStringLiteral("USER0"), QStringLiteral("heslo")));
    EXPECT_FALSE(users.verify(QStringLiteral("user0"), QStringLiteral("Heslo")));
  }
}

}  // namespace
