#pragma once
// How the program ends: the orderly exit (also on SIGTERM, SIGINT, SIGHUP and at the end
// of the desktop session), and the sleep settings with the sleep close.

#include <QObject>
#include <QPointer>
#include <functional>

class frmMdiRiruda;
class frmPowerDown;

namespace power {
class PowerService;
}

namespace izorv::shell {

// True while this process holds a session (the login claimed it and no logout ran).
bool SessionActive();

// Logs the session out on the main connection: the session table let go and dropped, the
// user's lock and login rows deleted, in one transaction. LastLog stays (the users' list
// shows it). Does nothing without a session. False when a statement failed: the rows then
// stay for the liveness test of the next login. Never raises.
bool Logout();

// The orderly exit before the program ends: the record selection and the device card
// closed, the picture viewer told, the splash removed, the session logged out. A second
// call finds nothing left to do.
void OrderlyExit(frmMdiRiruda& w);

// The sleep close: every window of the program but the main window closed, the session
// logged out and the data file closed, the main menus disabled, the status text
// "Návrat z režimu spánku" and frmPowerDown shown. Returns the window shown.
frmPowerDown* PowerClose(frmMdiRiruda& w);

// The sleep settings of the menu "Režim spánku" applied to a power service (see
// platform/power): "Zakázat režim spánku" holds a block inhibitor, "Ukončit program" a
// delay inhibitor; when the system announces sleep while "Ukončit program" is checked the
// sleep close runs and the delay is released, so that the system sleeps.
class PowerControl : public QObject {
  Q_OBJECT

 public:
  // service: not owned; nullptr behaves as the null service.
  PowerControl(frmMdiRiruda& w, power::PowerService* service);

  // Applies the check marks of the two items to the service.
  void apply();
  bool poweredDown() const { return m_poweredDown; }

 private slots:
  void onPrepareForSleep(bool start);

 private:
  frmMdiRiruda& m_w;
  power::PowerService* m_service;
  bool m_poweredDown = false;
};

// SIGTERM, SIGINT and SIGHUP close the main window (the orderly exit) and end the process
// right after it, also while a message box or modal dialog is open; long data work under
// way (ui::LongWork) is finished first. The program's quit at the end of the desktop
// session logs out; one that comes while a modal box or dialog is open ends the program as
// a signal does. Once per process.
void InstallTerminationHandlers(frmMdiRiruda& w);

// What happens after the orderly exit on a signal: by default the data file is closed and
// the process ends (exit code 0) without returning into the interrupted code. Tests that
// raise a signal in their own process put something else here; empty restores the default.
void SetTerminationEnd(std::function<void()> end);

}  // namespace izorv::shell
