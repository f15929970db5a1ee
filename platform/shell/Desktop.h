#pragma once
// The desktop: open a file with the program the desktop associates with its type, start a
// program and wait until it ends. Tests install a ScriptedDesktop, which records what was
// asked and answers as told; nothing is opened or started then.

#include <QList>
#include <QString>
#include <QStringList>

namespace shell {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The desktop in use: the installed script, else the real desktop.
  static Desktop& current();

  // Hands the file to the desktop's default program for its type; returns at once.
  // False when the desktop has no program for it.
  virtual bool openFile(const QString& path) = 0;
  // Starts a program with its arguments; its process identifier, or 0 when it cannot start.
  virtual qint64 startProcess(const QString& program, const QStringList& arguments) = 0;
  // Waits until a process started by startProcess has ended and returns its exit code. Not
  // blocking: the program's windows keep working meanwhile. A process that this program did
  // not start, or that has already been waited for, counts as ended with exit code 0; one
  // that crashed gives -1.
  virtual int waitForProcess(qint64 pid, bool blocking) = 0;
};

// True for a file that the desktop could run as a program rather than open as a document:
// binaries, scripts, desktop entries, installer packages, Java archives and programs for
// other systems, told by the name and by the content.
bool isProgramFile(const QString& path);

// Records every request instead of carrying it out, for its lifetime. Scripts nest.
class ScriptedDesktop : public Desktop {
 public:
  ScriptedDesktop();
  ~ScriptedDesktop() override;
  ScriptedDesktop(const ScriptedDesktop&) = delete;
  ScriptedDesktop& operator=(const ScriptedDesktop&) = delete;

  struct Started {
    QString program;
    QStringList arguments;
  };

  // How to answer.
  bool openResult = true;   // what openFile answers
  bool startResult = true;  // whether startProcess succeeds
  int exitCode = 0;         // what waitForProcess gives for a started process

  // What was asked.
  QStringList opened;
  QList<Started> started;
  QList<qint64> waited;

  bool openFile(const QString& path) override;
  qint64 startProcess(const QString& program, const QStringList& arguments) override;
  int waitForProcess(qint64 pid, bool blocking) override;

 private:
  Desktop* m_previous;
  qint64 m_nextPid = 4001;
  QList<qint64> m_running;
};

}  // namespace shell
