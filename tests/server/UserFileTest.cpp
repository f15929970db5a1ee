// The users file's password check: an unknown login costs as much as a known one, so that
// the answer's time does not tell which logins exist. The file read again while the server
// runs: its content is read only when the file has changed, however little.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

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

// The file is read again at every hello and every second: while it stays as it is, its content
// is not read. A change of the same size within the same second is read once, whether written
// in place (its time differs by a nanosecond) or put in place by a rename as --set-user does
// (another file, of the same time); so is one written in the very tick of the clock in which
// the last read was made (its time the same), and its new password counts.
TEST(UserFileReread, TheContentIsReadOnceAfterEachChangeAndNotWhileTheFileStays) {
  using izorv::server::UserFile;
  enum Change { InPlace, Renamed };
  const struct {
    const char* what;
    bool justNow;  // the file's time when it is read: just now, or long ago
    Change change;
    long laterNs;  // the changed file's time, so much later
  } cases[] = {
      {"written in place, a nanosecond later", false, InPlace, 1},
      {"renamed into place, at the same time", false, Renamed, 0},
      {"written in place in the tick of the last read", true, InPlace, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("users"));
    for (const char* login : {"alice", "bob"})
      ASSERT_TRUE(UserFile::setUser(path, QString::fromLatin1(login), QStringLiteral("heslo"), nullptr, 1000));
    const auto setTime = [&](const timespec& t) {
      const timespec times[2] = {{0, UTIME_OMIT}, t};
      ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    timespec before{1700000000, 500000000};
    if (k.justNow) ::clock_gettime(CLOCK_REALTIME, &before);
    ASSERT_NO_FATAL_FAILURE(setTime(before));
    UserFile users;
    ASSERT_TRUE(users.load(path));
    quint64 reads = users.contentReads();
    if (!k.justNow) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(users.reread(), UserFile::Reread::Same);
      EXPECT_EQ(users.contentReads(), reads) << "read while it stayed as it was";
    }

    // Alice's password changed; her line keeps its length.
    const qint64 size = QFileInfo(path).size();
    if (k.change == Renamed) {
      ASSERT_TRUE(UserFile::setUser(path, QStringLiteral("alice"), QStringLiteral("nove"), nullptr, 1000));
    } else {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      QByteArray content = f.readAll();
      const qsizetype at = content.indexOf("alice:");
      content.replace(at, content.indexOf('\n', at) - at,
                      UserFile::entry(QStringLiteral("alice"), QStringLiteral("nove"), 1000).toUtf8());
      ASSERT_TRUE(f.seek(0));
      ASSERT_EQ(f.write(content), content.size());
    }
    ASSERT_EQ(QFileInfo(path).size(), size);
    ASSERT_NO_FATAL_FAILURE(setTime({before.tv_sec, before.tv_nsec + k.laterNs}));
    reads = users.contentReads();
    EXPECT_EQ(users.reread(), UserFile::Reread::Changed);
    EXPECT_EQ(users.contentReads(), reads + 1);
    EXPECT_TRUE(users.verify(QStringLiteral("alice"), QStringLiteral("nove")));
    EXPECT_FALSE(users.verify(QStringLiteral("alice"), QStringLiteral("heslo")));
    if (!k.justNow) {
      EXPECT_EQ(users.reread(), UserFile::Reread::Same);
      EXPECT_EQ(users.contentReads(), reads + 1);
    }
  }
}

}  // namespace
