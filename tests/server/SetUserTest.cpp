// Adding a user to the server's users file: typed at a terminal, the password is asked for
// and never shown; piped in, it is read as it comes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "server/UserFile.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the terminal shows, read until the text appears, the program ends or the time is up.
QByteArray readTerminal(int master, const QByteArray& until, int milliseconds) {
  QByteArray seen;
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds && (until.isEmpty() || !seen.contains(until))) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // the program has ended and closed the terminal
    seen.append(buffer, int(n));
  }
  return seen;
}

TEST(SetUser, AtATerminalThePasswordIsAskedForAndNotShown) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray users = QFile::encodeName(dir.filePath(QStringLiteral("users")));
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl(IZORV_SERVER_BINARY, "izorv-server", "--users", users.constData(), "--set-user", "jnovak", nullptr);
    ::_exit(127);
  }
  QByteArray seen = readTerminal(master, "Password: ", 10000);
  EXPECT_TRUE(seen.contains("Password: ")) << seen.toStdString();
  ASSERT_EQ(::write(master, "tajne-heslo\n", 12), 12);
  seen += readTerminal(master, QByteArray(), 10000);
  ::close(master);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << seen.toStdString();
  EXPECT_FALSE(seen.contains("tajne-heslo")) << seen.toStdString();
  izorv::server::UserFile file;
  ASSERT_TRUE(file.load(QFile::decodeName(users)));
  EXPECT_TRUE(file.verify(QStringLiteral("jnovak"), QStringLiteral("tajne-heslo")));
}

TEST(SetUser, APipedPasswordIsReadWithoutAQuestion) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString users = dir.filePath(QStringLiteral("users"));
  QProcess server;
  server.start(QStringLiteral(IZORV_SERVER_BINARY),
               {QStringLiteral("--users"), users, QStringLiteral("--set-user"), QStringLiteral("jnovak")});
  ASSERT_TRUE(server.waitForStarted(10000));
  server.write("heslo z roury\n");
  server.closeWriteChannel();
  ASSERT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitCode(), 0);
  EXPECT_TRUE(server.readAllStandardError().isEmpty());
  izorv::server::UserFile file;
  ASSERT_TRUE(file.load(users));
  EXPECT_TRUE(file.verify(QStringLiteral("jnovak"), QStringLiteral("heslo z roury")));
}

}  // namespace
