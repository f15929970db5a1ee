#include "app/shell/Shutdown.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <functional>

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/OutsidePrograms.h"
#include "app/core/SqlUtil.h"
#include "app/shell/Neighbours.h"
#include "app/shell/ShellLog.h"
#include "app/shell/StartUp.h"
#include "app/shell/frmConnect.h"
#include "app/shell/frmMdiRiruda.h"
#include "app/shell/frmPowerDown.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/power/PowerService.h"
#include "platform/ui/LongWork.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

void closeChild(IChildWindow* child) {
  if (child && child->Loaded() && child->Window()) child->Window()->close();
}

// The picture viewer is told that the program goes; it cannot stop that.
void tellViewer() {
  try {
    NotifyViewer();
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "telling the picture viewer failed:" << vb::describe(e);
  }
}

// The eight menus of the menu bar.
const char* const kTopMenus[] = {"mnuEvidence", "mnuPrehledRevizi", "mnuCisel", "mnuTisk",
                                 "mnuNahled",   "mnuObjednavky",    "mnuSet",   "mnuNapoveda"};

}  // namespace

bool SessionActive() { return rsLog != nullptr; }

bool Logout() {
  if (!rsLog) return true;
  const QString login = oPristupy ? oPristupy->Login() : QString();
  std::shared_ptr<db::Recordset> rs = std::move(rsLog);
  rsLog.reset();
  // Each step is tried on its own: a failed cancel must not keep the table held.
  const std::function<void()> steps[] = {[&rs] { rs->CancelUpdate(); }, [&rs] { rs->Close(); }};
  for (const auto& step : steps) {
    try {
      step();
    } catch (const std::exception& e) {
      qCWarning(lcShell) << "logout: letting the session table go failed:" << vb::describe(e);
    }
  }
  rs.reset();
  if (login.isEmpty()) {
    qCWarning(lcShell) << "logout: the session has no login; its rows stay for the liveness test";
    return false;
  }

  try {
    ui::LongWork work;
    const auto conn = db::DbGateway::MainConnection();
    db::TransactionGuard tx(conn);
    const vb::Variant who(login);
    conn->Execute(QStringLiteral("DROP TABLE ") + SessionTableSql(login));
    conn->Execute(QStringLiteral("DELETE FROM S_Lock WHERE Uzivatel = ?"), {who});
    conn->Execute(QStringLiteral("DELETE FROM S_Prihlaseni WHERE Uzivatel = ?"), {who});
    tx.commit();
    return true;
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "logout failed; the session's rows stay for the liveness test:" << vb::describe(e);
    return false;
  }
}

void OrderlyExit(frmMdiRiruda& w) {
  ui::LongWork work;
  closeChild(Neighbours::recordSelection());
  closeChild(Neighbours::deviceCard());
  tellViewer();
  if (frmConnect* splash = w.Splash()) splash->hide();
  Logout();
}

frmPowerDown* PowerClose(frmMdiRiruda& w) {
  // Every window of the program but the main window: dialogs are answered with Cancel,
  // the others closed; then the child windows, the device list among them.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top == &w || !top->isVisible() || qobject_cast<frmPowerDown*>(top)) continue;
    if (auto* dialog = qobject_cast<QDialog*>(top))
      dialog->reject();
    else
      top->close();
  }
  {
    // The status text of the work goes before the sleep text is shown.
    ui::LongWork work;
    tellViewer();
    ui::LongWork::pump();
    w.mdiArea()->closeAllSubWindows();
    if (IDeviceList* list = Neighbours::deviceList())
      if (QWidget* window = list->Window()) window->close();
    ui::LongWork::pump();

    Logout();
    try {
      if (db::DbGateway::Connections().Count() > 0) db::DbGateway::MainConnection()->Close();
    } catch (const std::exception& e) {
      qCWarning(lcShell) << "closing the data file before sleep failed:" << vb::describe(e);
    }
  }

  for (const char* name : kTopMenus) w.SetItemEnabled(QString::fromLatin1(name), false);
  w.SetStatusPanel(1, QStringLiteral("Návrat z režimu spánku"));
  w.SetSleepClosed();
  auto* down = new frmPowerDown(&w);
  down->show();
  down->raise();
  return down;
}

// ---- sleep settings -----------------------------------------------------------------------

PowerControl::PowerControl(frmMdiRiruda& w, power::PowerService* service) : QObject(&w), m_w(w), m_service(service) {
  if (m_service) connect(m_service, SIGNAL(prepareForSleep(bool)), this, SLOT(onPrepareForSleep(bool)));
  connect(&w, &frmMdiRiruda::powerSettingsChanged, this, &PowerControl::apply);
  // The inhibitors follow the check marks at once, also when one item takes over from the
  // other.
  for (const char* name : {"mnuPowerEndApplication", "mnuPowerDisableSuspend"})
    if (QAction* item = w.MenuItem(QString::fromLatin1(name)))
      connect(item, &QAction::toggled, this, &PowerControl::apply);
}

void PowerControl::apply() {
  if (!m_service || m_poweredDown) return;
  auto checked = [this](const char* name) {
    QAction* item = m_w.MenuItem(QString::fromLatin1(name));
    return item && item->isChecked();
  };
  m_service->setSleepBlocked(checked("mnuPowerDisableSuspend"));
  m_service->setSleepDelayed(checked("mnuPowerEndApplication"));
}

void PowerControl::onPrepareForSleep(bool start) {
  if (!start || m_poweredDown) return;
  QAction* end = m_w.MenuItem(QStringLiteral("mnuPowerEndApplication"));
  if (end && end->isChecked()) {
    m_poweredDown = true;
    try {
      PowerClose(m_w);
    } catch (const std::exception& e) {
      qCWarning(lcShell) << "closing the program before sleep failed:" << vb::describe(e);
    }
    // Nothing is held back any more: the system may sleep.
    m_service->setSleepDelayed(false);
    m_service->setSleepBlocked(false);
  }
  m_service->releaseDelay();
}

// ---- termination ------------------------------------------------------------------------

namespace {

int s_signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(s_signalPipe[1], &byte, 1);
}

// After the orderly exit on a signal the process ends at once: a message box or modal
// dialog that is open would otherwise return into code that goes on with the data, and a
// box shown before the event loop runs (the second instance's) would wait for its OK.
void leaveNow() {
  try {
    db::DbGateway::Connections().clear();
  } catch (const std::exception& e) {
    qCWarning(lcShell) << "closing the data file at the end failed:" << vb::describe(e);
  }
  ReleaseInstanceLock();
  std::fflush(nullptr);
  ::_exit(0);
}

std::function<void()>& terminationEnd() {
  static std::function<void()> end = leaveNow;
  return end;
}

// The end on a signal or at the end of the desktop session: once long data work under way
// (a conversion, a reload) is done, so that it is not cut off in the middle of its
// transaction, the main window closes, the orderly exit runs and the process ends.
bool s_ending = false;

void endNow(frmMdiRiruda& w) {
  if (s_ending) return;
  s_ending = true;
  QPointer<frmMdiRiruda> window(&w);
  ui::LongWork::whenIdle([window] {
    if (window) {
      window->close();
      // Whatever the window did, the program ends after the logout.
      OrderlyExit(*window);
    }
    terminationEnd()();
    s_ending = false;  // only reached when a test keeps the process
  });
}

// The session manager ends the program with a quit of the application. While a modal box
// or dialog is open, that quit would only close the box and let the code behind it go on:
// the program then ends as on a signal instead.
class QuitWhileModal : public QObject {
 public:
  QuitWhileModal(frmMdiRiruda& w) : QObject(&w), m_w(w) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && QApplication::activeModalWidget()) {
      qCInfo(lcShell) << "the application quits while a modal window is open: ending as on a signal";
      endNow(m_w);
      return true;
    }
    return false;
  }

 private:
  frmMdiRiruda& m_w;
};

}  // namespace

void SetTerminationEnd(std::function<void()> end) { terminationEnd() = end ? std::move(end) : leaveNow; }

void InstallTerminationHandlers(frmMdiRiruda& w) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) == 0) {
    // The notifier is heard in every event loop, the nested one of a modal box included.
    auto* notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, &w);
    QObject::connect(notifier, &QSocketNotifier::activated, &w, [&w, notifier] {
      char byte;
      [[maybe_unused]] const ssize_t n = ::read(s_signalPipe[0], &byte, 1);
      notifier->setEnabled(false);
      qCInfo(lcShell) << "ending on a signal";
      endNow(w);
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  } else {
    qCWarning(lcShell) << "no signal pipe; SIGTERM, SIGINT and SIGHUP end the program without its logout";
  }
  // At the end of the desktop session the session manager asks first (the user may still
  // cancel the logout) and then ends the program: the logout belongs to the end, which
  // comes as a quit of the application or as one of the signals above.
  QCoreApplication::instance()->installEventFilter(new QuitWhileModal(w));
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &w, [&w] { OrderlyExit(w); });
}

}  // namespace izorv::shell
