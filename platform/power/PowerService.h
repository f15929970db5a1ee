#pragma once
// The system's sleep, as the program sees it: it may refuse sleep (a block inhibitor), or
// hold sleep back for a moment to close its data before the system sleeps (a delay
// inhibitor, told by prepareForSleep).
//
// The logind service talks to org.freedesktop.login1 on the system bus; without a system
// bus (or without logind) the null service accepts every setting and does nothing, so that
// the program's settings still work. Tests use FakePowerService.

#include <QObject>
#include <QString>
#include <memory>

namespace power {

class PowerService : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~PowerService() override = default;

  // True when the service reaches the system's power manager.
  virtual bool available() const = 0;

  // While on, the system's requests to sleep are refused (a block inhibitor is held).
  virtual void setSleepBlocked(bool on) = 0;
  virtual bool sleepBlocked() const = 0;

  // While on, a delay inhibitor is held: the system announces sleep with
  // prepareForSleep(true) and waits (a few seconds at most) until releaseDelay() or until
  // the setting is switched off. After the wake-up (prepareForSleep(false)) the service
  // takes a new delay inhibitor while the setting is still on.
  virtual void setSleepDelayed(bool on) = 0;
  virtual bool sleepDelayed() const = 0;
  // Lets the announced sleep go on now (the delay inhibitor is released).
  virtual void releaseDelay() = 0;

 signals:
  // true: the system is about to sleep; false: it has woken up.
  void prepareForSleep(bool start);
};

// The logind service when the system bus and logind answer, else the null service.
std::unique_ptr<PowerService> createPowerService(QObject* parent = nullptr);

// Accepts every setting and never announces sleep.
class NullPowerService : public PowerService {
  Q_OBJECT

 public:
  using PowerService::PowerService;
  bool available() const override { return false; }
  void setSleepBlocked(bool on) override { m_blocked = on; }
  bool sleepBlocked() const override { return m_blocked; }
  void setSleepDelayed(bool on) override { m_delayed = on; }
  bool sleepDelayed() const override { return m_delayed; }
  void releaseDelay() override {}

 private:
  bool m_blocked = false;
  bool m_delayed = false;
};

// For tests: keeps the settings, counts releases and announces sleep on request.
class FakePowerService : public PowerService {
  Q_OBJECT

 public:
  using PowerService::PowerService;
  bool available() const override { return true; }
  void setSleepBlocked(bool on) override { m_blocked = on; }
  bool sleepBlocked() const override { return m_blocked; }
  void setSleepDelayed(bool on) override {
    m_delayed = on;
    m_delayHeld = on;
  }
  bool sleepDelayed() const override { return m_delayed; }
  void releaseDelay() override {
    m_delayHeld = false;
    ++m_releases;
  }

  // The system asks to sleep: refused while blocked (false), else announced.
  bool requestSleep() {
    if (m_blocked) return false;
    emit prepareForSleep(true);
    return true;
  }
  void wakeUp() {
    emit prepareForSleep(false);
    if (m_delayed) m_delayHeld = true;
  }
  bool delayHeld() const { return m_delayHeld; }
  int releases() const { return m_releases; }

 private:
  bool m_blocked = false;
  bool m_delayed = false;
  bool m_delayHeld = false;
  int m_releases = 0;
};

}  // namespace power
