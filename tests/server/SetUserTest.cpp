// Adding a user to the server's users file: typed at a terminal, the password is asked for
// and never shown; piped in, it is read as it comes.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "server/UserFile.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <csignal>
#include <memory>
#include <vector>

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

// Whether the terminal shows what is typed (the program's side of it, read from ours).
bool echoOn(int master) {
  termios t{};
  return ::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

// Waits for the program to end (killed when it does not in time); its exit status, or -1.
int endOf(pid_t pid, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < milliseconds) ::usleep(20000);
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts "izorv-server --users <users> --set-user jnovak" on a new terminal whose keyboard
// has already typed typedAhead; master is our side of the terminal.
pid_t setUserAtATerminal(const QByteArray& users, const QByteArray& typedAhead, int& master) {
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return -1;
  if (!typedAhead.isEmpty() && ::write(master, typedAhead.constData(), size_t(typedAhead.size())) != typedAhead.size())
    return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    if (::login_tty(slave) != 0) ::_exit(126);
    ::execl(IZORV_SERVER_BINARY, "izorv-server", "--users", users.constData(), "--set-user", "jnovak", nullptr);
    ::_exit(127);
  }
  ::close(slave);
  return pid;
}

bool known(const QByteArray& users, const QString& login, const QString& password) {
  izorv::server::UserFile file;
  return file.load(QFile::decodeName(users)) && file.verify(login, password);
}

TEST(SetUser, AtATerminalThePasswordIsAskedForAndNotShown) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray users = QFile::encodeName(dir.filePath(QStringLiteral("users")));
  int master = -1;
  const pid_t pid = setUserAtATerminal(users, QByteArray(), master);
  ASSERT_GT(pid, 0);
  QByteArray seen = readTerminal(master, "Password: ", 30000);
  EXPECT_TRUE(seen.contains("Password: ")) << seen.toStdString();
  // By the time the question shows, what is typed is no longer shown.
  EXPECT_FALSE(echoOn(master));
  ASSERT_EQ(::write(master, "tajne-heslo\n", 12), 12);
  seen += readTerminal(master, QByteArray(), 30000);
  ::close(master);
  EXPECT_EQ(endOf(pid, 30000), 0) << seen.toStdString();
  EXPECT_FALSE(seen.contains("tajne-heslo")) << seen.toStdString();
  EXPECT_TRUE(known(users, QStringLiteral("jnovak"), QStringLiteral("tajne-heslo")));
}

// A password pasted before the question shows is taken, not thrown away with the command
// left waiting for another.
TEST(SetUser, APasswordTypedBeforeTheQuestionIsTakenNotLost) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray users = QFile::encodeName(dir.filePath(QStringLiteral("users")));
  int master = -1;
  const pid_t pid = setUserAtATerminal(users, "rychle-heslo\n", master);
  ASSERT_GT(pid, 0);
  const QByteArray seen = readTerminal(master, QByteArray(), 30000);
  ::close(master);
  EXPECT_EQ(endOf(pid, 30000), 0) << seen.toStdString();
  EXPECT_TRUE(seen.contains("Password: ")) << seen.toStdString();
  EXPECT_TRUE(known(users, QStringLiteral("jnovak"), QStringLiteral("rychle-heslo")));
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

// The processes waiting for the flock lock on a file (from /proc/locks).
int lockWaiters(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  QFile locks(QStringLiteral("/proc/locks"));
  if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
  int waiting = 0;
  for (const QByteArray& line : locks.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (!fields.contains("->") || !fields.contains("FLOCK")) continue;
    for (const QByteArray& f : fields)
      if (f.count(':') == 2 && f.split(':').last().toULongLong() == quint64(st.st_ino)) ++waiting;
  }
  return waiting;
}

// Several users added at once all end up in the file: each rewrite of the file waits for
// the lock beside it, held here first as another rewrite would hold it.
TEST(SetUser, SeveralAddedAtOnceWaitForEachOtherAndAllEndUpInTheFile) {
  constexpr int kUsers = 8;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString users = dir.filePath(QStringLiteral("users"));
  const QString lockPath = users + QStringLiteral(".lock");
  int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  std::vector<std::unique_ptr<QProcess>> runs;
  for (int i = 0; i < kUsers; ++i) {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(IZORV_SERVER_BINARY),
             {QStringLiteral("--users"), users, QStringLiteral("--set-user"), QStringLiteral("user%1").arg(i)});
    ASSERT_TRUE(p->waitForStarted(30000));
    p->write(QStringLiteral("heslo %1\n").arg(i).toUtf8());
    p->closeWriteChannel();
    runs.push_back(std::move(p));
  }
  const bool allWait = QTest::qWaitFor([&] { return lockWaiters(lockPath) == kUsers; }, 60000);
  EXPECT_TRUE(allWait) << lockWaiters(lockPath) << " of " << kUsers << " wait for the lock";
  for (int i = 0; i < kUsers; ++i)
    EXPECT_EQ(runs[size_t(i)]->state(), QProcess::Running) << "user" << i << " did not wait";
  EXPECT_FALSE(QFile::exists(users)) << "the file was written while another held its lock";
  ::close(lock);
  for (int i = 0; i < kUsers; ++i) {
    ASSERT_TRUE(runs[size_t(i)]->waitForFinished(60000)) << "user" << i;
    EXPECT_EQ(runs[size_t(i)]->exitCode(), 0) << runs[size_t(i)]->readAllStandardError().toStdString();
  }
  izorv::server::UserFile file;
  ASSERT_TRUE(file.load(users));
  for (int i = 0; i < kUsers; ++i)
    EXPECT_TRUE(file.verify(QStringLiteral("user%1").arg(i), QStringLiteral("heslo %1").arg(i))) << "user" << i;
}

}  // namespace
