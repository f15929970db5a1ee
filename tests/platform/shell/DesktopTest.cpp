/*
 * Tests the shell helpers. shell::isProgramFile judges a file both by its name and by its leading
 * bytes. shell::findPathNoCase resolves a path against the real file tree without regard to case.
 * shell::Desktop, reached through Desktop::current(), starts processes and waits for them while
 * the event loop keeps running. While a shell::ScriptedDesktop lives it takes the real desktop's
 * place, records the calls and answers with preset results.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/shell/Desktop.h"
#include "platform/shell/PathNoCase.h"
#include "tests/support/QtPrinters.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // Streams the path into the failure message so a failed case names its file.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write(bytes);
}

// Takes the start of a real executable from /bin/true, so the cases need no hand-made header
// bytes.
QByteArray elfBinary() {
  QFile f(QStringLiteral("/bin/true"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.read(4096);
}

TEST(IsProgramFile, ToldByNameAndByContent) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
    bool program;
  };
  const QByteArray script = "#!/bin/sh\nrm -rf ~\n";
  const QByteArray entry = "[Desktop Entry]\nType=Application\nExec=xterm\n";
  // A file is a program when either its extension or its content says so. A document name with
  // binary or script content is still a program, script-type extensions count even with trivial
  // content, and extension checks ignore case.
  const Case cases[] = {
      {"zprava.pdf", "%PDF-1.4\n", false},
      {"poznamka.txt", "hello\n", false},
      {"foto.JPG", "\xff\xd8\xff\xe0", false},
      {"tabulka.xlsx", "PK\x03\x04", false},
      {"program", elfBinary(), true},
      {"faktura.pdf", elfBinary(), true},  // a binary dressed as a document
      {"skript.sh", script, true},
      {"skript.txt", script, true},
      {"spust.desktop", entry, true},
      {"setup.exe", "MZ\x90", true},
      {"SETUP.EXE", "MZ\x90", true},
      {"davka.bat", "@echo off\n", true},
      {"davka.CMD", "@echo off\n", true},
      {"makro.vbs", "x", true},
      {"balik.msi", "x", true},
      {"app.jar", "PK\x03\x04", true},
      {"nastroj.py", "print(1)\n", true},
  };
  for (const Case& c : cases) {
    const QString path = dir.filePath(QString::fromLatin1(c.name));
    writeFile(path, c.content);
    EXPECT_EQ(shell::isProgramFile(path), c.program) << c.name;
  }
}

TEST(FindPathNoCase, MatchesFoldersAndFilesWithoutRegardToCase) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("Data/IMG"));
  writeFile(dir.filePath("Data/IMG/12.JPG"), "x");
  const QString root = dir.path();
  // Each existing component is replaced by its spelling on disk.
  EXPECT_EQ(shell::findPathNoCase(root + "/data/img/12.jpg"), root + "/Data/IMG/12.JPG");
  EXPECT_EQ(shell::findPathNoCase(root + "/Data/IMG"), root + "/Data/IMG");
  // '.' and '..' are resolved before matching, so x need not exist.
  EXPECT_EQ(shell::findPathNoCase(root + "/data/./x/../img"), root + "/Data/IMG");
  // What does not exist keeps its spelling from the first missing name on.
  EXPECT_EQ(shell::findPathNoCase(root + "/data/Dokumenty/a.pdf"), root + "/Data/Dokumenty/a.pdf");
}

TEST(RealDesktop, WaitsForAStartedProgramAndGivesItsExitCode) {
  shell::Desktop& desktop = shell::Desktop::current();
  // The shell sleeps 0.2 s and exits with 7, long enough for the 10 ms timer to fire during the
  // wait.
  const qint64 pid = desktop.startProcess("/bin/sh", {"-c", "sleep 0.2; exit 7"});
  ASSERT_NE(pid, 0);
  // The windows keep working while the wait lasts.
  bool timerRan = false;
  QTimer::singleShot(10, [&] { timerRan = true; });
  // With false, the wait keeps processing events; the timer flag shows that it did.
  EXPECT_EQ(desktop.waitForProcess(pid, false), 7);
  EXPECT_TRUE(timerRan);
  // Waited for once: a second wait, like an unknown process, ends at once.
  EXPECT_EQ(desktop.waitForProcess(pid, false), 0);
  EXPECT_EQ(desktop.waitForProcess(999999999, false), 0);

  // With true, the wait blocks, and the exit code still comes back.
  const qint64 blockingPid = desktop.startProcess("/bin/sh", {"-c", "exit 3"});
  EXPECT_EQ(desktop.waitForProcess(blockingPid, true), 3);
}

TEST(RealDesktop, ProgramThatCannotStartGivesNoProcess) {
  // A failed start is reported as pid 0.
  EXPECT_EQ(shell::Desktop::current().startProcess("/nonexistent/Brusk", {}), 0);
}

TEST(ScriptedDesktop, RecordsAndAnswersInsteadOfTheDesktop) {
  shell::ScriptedDesktop script;
  // Preset answers: openFile returns openResult, and one wait on a started process returns
  // exitCode.
  script.openResult = false;
  script.exitCode = 5;
  shell::Desktop& desktop = shell::Desktop::current();
  EXPECT_FALSE(desktop.openFile("/d/a.pdf"));
  const qint64 pid = desktop.startProcess("/p/Brusk", {"-x"});
  EXPECT_EQ(desktop.waitForProcess(pid, false), 5);
  // As with the real desktop, a second wait on the same pid gives 0.
  EXPECT_EQ(desktop.waitForProcess(pid, false), 0);
  EXPECT_EQ(script.opened, QStringList({"/d/a.pdf"}));
  ASSERT_EQ(script.started.size(), 1);
  EXPECT_EQ(script.started[0].program, "/p/Brusk");
}

}  // namespace
