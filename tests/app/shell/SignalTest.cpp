// SIGTERM, or the end of the desktop session, reaches a program that waits in a message
// box: a second process (this test program run again as a child) holds a session and a
// lock, or is the refused second instance, and shows a real box; the end comes with its
// orderly logout, leaving no session, login or lock rows.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <csignal>

#include "app/core/Locks.h"
#include "app/shell/Login.h"
#include "app/shell/Shutdown.h"
#include "app/shell/StartUp.h"
#include "platform/db/DbConnection.h"
#include "platform/ui/DialogGuard.h"
#include "platform/ui/MsgBox.h"
#include "tests/app/shell/ShellSessionFixture.h"

namespace {

const char* const kChildFolder = "IZORV_SIGNAL_CHILD_FOLDER";
const char* const kChildRole = "IZORV_SIGNAL_CHILD_ROLE";

// Tells the parent once a modal box is up (looked for from inside its event loop); at the
// end of the desktop session the session manager's quit comes then.
void announceReadyWhenABoxIsUp(bool sessionEnds) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, sessionEnds] {
    if (!QApplication::activeModalWidget()) return;
    timer->stop();
    const char line[] = "\nchild-ready\n";
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, line, sizeof line - 1);
    if (sessionEnds) QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
  });
  timer->start(20);
}

// The child's part: runs only when the parent started this program with the variables.
TEST(SignalChild, WaitsInAMessageBox) {
  const QString folder = qEnvironmentVariable(kChildFolder);
  if (folder.isEmpty()) GTEST_SKIP() << "runs as the child of SignalTest only";
  const QString role = qEnvironmentVariable(kChildRole);
  ui::RealDialogsAllowed real;
  frmMdiRiruda w;
  izorv::shell::InstallTerminationHandlers(w);
  announceReadyWhenABoxIsUp(role == "session-end");
  if (izorv::shell::RunStartUp(w, folder) != izorv::shell::StartUpResult::Started) ::_exit(role == "second" ? 4 : 5);
  if (izorv::shell::LoginUser(w) != izorv::shell::LoginResult::LoggedIn) ::_exit(6);
  if (!izorv::AcquireLock(QStringLiteral("Karta"), vb::Variant(int32_t(7)))) ::_exit(7);
  ui::MsgBox(QStringLiteral("Čeká se na odpověď."), ui::vbOKOnly | ui::vbInformation, QStringLiteral("iZorv"));
  ::_exit(8);  // the box must not come back
}

class Signals : public shelltest::ShellSession {
 protected:
  // Runs the child on the program folder and waits until its box is up.
  void startChild(QProcess& child, const QString& role) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildFolder), programFolder);
    env.insert(QString::fromLatin1(kChildRole), role);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SignalChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("child-ready") && t.elapsed() < 20000 && child.state() == QProcess::Running) {
      child.waitForReadyRead(200);
      out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("child-ready")) << out.toStdString() << child.readAllStandardError().toStdString();
  }
  // Sends SIGTERM (or nothing: the child's session ends) and expects the child to end by
  // itself, as the program ends.
  void terminate(QProcess& child, bool signal = true) {
    if (signal) {
      ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    }
    const bool finished = child.waitForFinished(15000);
    if (!finished) child.kill();
    ASSERT_TRUE(finished) << "the child kept waiting in its box";
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_FALSE(out.contains("[  FAILED  ]")) << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
  }
  QStringList sessionRows() {
    return q(
        QStringLiteral("SELECT 'login', Uzivatel FROM S_Prihlaseni UNION ALL SELECT 'lock', Uzivatel FROM S_Lock "
                       "UNION ALL SELECT 'table', name FROM sqlite_master WHERE name LIKE 'S_Log_%'"));
  }
};

TEST_F(Signals, SigtermEndsASessionWaitingInAMessageBoxWithItsLogout) {
  QProcess child;
  startChild(child, QStringLiteral("session"));
  if (HasFatalFailure()) return;
  // The child's session lives: its table is held, its rows are there.
  auto other = db::DbConnection::open(m_path);
  EXPECT_TRUE(izorv::TestSessionAlive(*other, login));
  EXPECT_EQ(sessionRows().size(), 3) << sessionRows().join(" ; ").toStdString();

  terminate(child);
  EXPECT_TRUE(sessionRows().isEmpty()) << sessionRows().join(" ; ").toStdString();
}

// The end of the desktop session reaches the program as a quit of the application; with a
// box open it ends the program as a signal does (the box's code never goes on).
TEST_F(Signals, TheEndOfTheDesktopSessionEndsASessionWaitingInAMessageBox) {
  QProcess child;
  startChild(child, QStringLiteral("session-end"));
  if (HasFatalFailure()) return;
  terminate(child, false);
  EXPECT_TRUE(sessionRows().isEmpty()) << sessionRows().join(" ; ").toStdString();
}

TEST_F(Signals, SigtermEndsTheRefusedSecondInstanceWaitingInItsBox) {
  ASSERT_TRUE(izorv::shell::AcquireInstanceLock(QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath())));
  QProcess child;
  startChild(child, QStringLiteral("second"));
  if (HasFatalFailure()) return;
  terminate(child);
  EXPECT_TRUE(sessionRows().isEmpty());
}

}  // namespace
