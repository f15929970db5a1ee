/*
 * Implements the power service over logind's Manager interface on the system bus. create() checks
 * that the bus is connected and logind is registered, then connects onPrepareForSleep to logind's
 * PrepareForSleep signal; if any step fails, createPowerService falls back to the null service.
 * Each setting is held as an inhibitor, a file descriptor that keeps its inhibitor while open and
 * releases it when closed. After a wake-up the slot takes a new delay inhibitor if the delay is
 * still wanted and none is held.
 */
#include "platform/power/LogindPowerService.h"

#include <unistd.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

namespace power {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");

}  // namespace

std::unique_ptr<PowerService> createPowerService(QObject* parent) {
  if (auto logind = LogindPowerService::create(parent)) return logind;
  return std::make_unique<NullPowerService>(parent);
}

std::unique_ptr<LogindPowerService> LogindPowerService::create(QObject* parent) {
  QDBusConnection bus = QDBusConnection::systemBus();
  // Without a connected system bus and its interface, logind cannot be asked about, so create()
  // gives nullptr.
  if (!bus.isConnected() || !bus.interface()) return nullptr;
  const QDBusReply<bool> registered = bus.interface()->isServiceRegistered(kService);
  if (!registered.isValid() || !registered.value()) return nullptr;
  std::unique_ptr<LogindPowerService> service(new LogindPowerService(parent));
  // The object must exist before connecting because the signal goes to its slot; if the connection
  // fails, the unique_ptr deletes it.
  if (!bus.connect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), service.get(),
                   SLOT(onPrepareForSleep(bool))))
    return nullptr;
  return service;
}

LogindPowerService::LogindPowerService(QObject* parent) : PowerService(parent) {}

LogindPowerService::~LogindPowerService() {
  // The slot is disconnected first, then any inhibitors still held are released.
  QDBusConnection::systemBus().disconnect(kService, kPath, kInterface, QStringLiteral("PrepareForSleep"), this,
                                          SLOT(onPrepareForSleep(bool)));
  closeFd(m_blockFd);
  closeFd(m_delayFd);
}

void LogindPowerService::closeFd(int& fd) {
  // -1 stands for nothing held, and resetting to -1 makes later calls on the same field do
  // nothing.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int LogindPowerService::inhibit(const QString& mode) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  // Inhibit takes what, who, why and mode; the why text differs between block and delay.
  call << QStringLiteral("sleep") << QStringLiteral("iZorv")
       << (mode == QLatin1String("block") ? QStringLiteral("Režim spánku je v programu zakázán.")
                                          : QStringLiteral("Odhlášení uživatele před režimem spánku."))
       << mode;
  // Waits at most 5000 ms for logind; an error reply or an invalid descriptor gives -1.
  const QDBusReply<QDBusUnixFileDescriptor> reply = QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
  if (!reply.isValid() || !reply.value().isValid()) return -1;
  // The descriptor object closes its own copy; ours keeps the inhibitor.
  return ::dup(reply.value().fileDescriptor());
}

void LogindPowerService::setSleepBlocked(bool on) {
  // A block inhibitor is taken only when none is held, so repeated calls keep one descriptor; a
  // refused call leaves -1, and sleepBlocked() then reports false.
  if (on && m_blockFd < 0)
    m_blockFd = inhibit(QStringLiteral("block"));
  else if (!on)
    closeFd(m_blockFd);
}

void LogindPowerService::setSleepDelayed(bool on) {
  // The wish is kept apart from the descriptor: releaseDelay() closes the descriptor but leaves
  // the setting on, and the wake-up handler reads this flag to take a new inhibitor.
  m_delayWanted = on;
  if (on && m_delayFd < 0)
    m_delayFd = inhibit(QStringLiteral("delay"));
  else if (!on)
    closeFd(m_delayFd);
}

// Only the descriptor closes; m_delayWanted stays, so the next wake-up takes the delay again.
void LogindPowerService::releaseDelay() { closeFd(m_delayFd); }

void LogindPowerService::onPrepareForSleep(bool start) {
  // The signal goes out first, so listeners can close their data and call releaseDelay() while the
  // system waits; on wake-up (start false) a new delay inhibitor is taken when wanted and none is
  // held.
  emit prepareForSleep(start);
  if (!start && m_delayWanted && m_delayFd < 0) m_delayFd = inhibit(QStringLiteral("delay"));
}

}  // namespace power
