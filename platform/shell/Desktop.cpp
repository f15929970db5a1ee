/*
 * Gives the program one place to open files and run programs. Desktop::current returns the
 * installed ScriptedDesktop when there is one, and otherwise a static RealDesktop. RealDesktop
 * opens files through QDesktopServices and keeps each started QProcess under its process id until
 * waitForProcess takes it. ScriptedDesktop records every call and answers with preset results; it
 * installs itself while it lives and puts back the previous one afterwards, so instances can nest.
 * isProgramFile checks a suffix list first and then MIME types found by name and by content.
 */
#include "platform/shell/Desktop.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>
#include <memory>

namespace shell {

namespace {

class RealDesktop : public Desktop {
 public:
  bool openFile(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

  qint64 startProcess(const QString& program, const QStringList& arguments) override {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    // A process that fails to start is deleted by the unique_ptr and reported as pid 0.
    if (!process->waitForStarted()) return 0;
    const qint64 pid = process->processId();
    m_processes.insert(pid, process.release());
    return pid;
  }

  int waitForProcess(qint64 pid, bool blocking) override {
    // take removes the entry, so a second wait on the same pid, or on an unknown one, returns 0.
    std::unique_ptr<QProcess> process(m_processes.take(pid));
    if (!process) return 0;
    if (process->state() != QProcess::NotRunning) {
      if (blocking) {
        process->waitForFinished(-1);
      } else {
        // The non-blocking wait runs a local event loop until the process finishes, so other
        // events keep being handled.
        QEventLoop loop;
        QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // The state is checked again after connecting, so a process that finished in between does
        // not leave the loop waiting forever.
        if (process->state() != QProcess::NotRunning) loop.exec();
      }
    }
    // A crashed process gives -1 instead of its exit code.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
  }

 private:
  QHash<qint64, QProcess*> m_processes;  // started and not yet waited for
};

Desktop* g_installed = nullptr;

// Types the desktop would run, with every type derived from them.
const char* const kProgramTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/x-ms-shortcut",
    "application/x-shellscript",
    "text/vbscript",
};
// Windows program and script names that no type above covers by name.
const char* const kProgramSuffixes[] = {"bat", "cmd", "com", "scr", "pif", "lnk", "vbs", "vbe", "ps1", "run"};

bool isProgramType(const QMimeType& type) {
  for (const char* name : kProgramTypes)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

}  // namespace

Desktop& Desktop::current() {
  static RealDesktop real;
  return g_installed ? *g_installed : real;
}

bool isProgramFile(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix().toLower();
  for (const char* s : kProgramSuffixes)
    if (suffix == QLatin1String(s)) return true;
  QMimeDatabase db;
  // A file that matches by extension is accepted without reading it. Otherwise its content is
  // checked, so a program with a misleading name is still found.
  return isProgramType(db.mimeTypeForFile(info, QMimeDatabase::MatchExtension)) ||
         isProgramType(db.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

ScriptedDesktop::ScriptedDesktop() : m_previous(g_installed) { g_installed = this; }

ScriptedDesktop::~ScriptedDesktop() { g_installed = m_previous; }

bool ScriptedDesktop::openFile(const QString& path) {
  opened << path;
  return openResult;
}

qint64 ScriptedDesktop::startProcess(const QString& program, const QStringList& arguments) {
  started << Started{program, arguments};
  if (!startResult) return 0;
  // Scripted process ids count up from m_nextPid, and each id is kept as running until it is
  // waited for.
  m_running << m_nextPid;
  return m_nextPid++;
}

int ScriptedDesktop::waitForProcess(qint64 pid, bool blocking) {
  waited << pid;
  // Only the first wait on a started pid gets exitCode; later waits, and waits on unknown pids,
  // get 0.
  return m_running.removeOne(pid) ? exitCode : 0;
}

}  // namespace shell
