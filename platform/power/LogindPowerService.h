#pragma once
// The power service over logind (org.freedesktop.login1.Manager on the system bus).

#include "platform/power/PowerService.h"

namespace power {

class LogindPowerService : public PowerService {
  Q_OBJECT

 public:
  // Use create(): it returns nullptr when the system bus or logind does not answer.
  static std::unique_ptr<LogindPowerService> create(QObject* parent = nullptr);
  ~LogindPowerService() override;

  bool available() const override { return true; }
  void setSleepBlocked(bool on) override;
  bool sleepBlocked() const override { return m_blockFd >= 0; }
  void setSleepDelayed(bool on) override;
  bool sleepDelayed() const override { return m_delayWanted; }
  void releaseDelay() override;

 private slots:
  void onPrepareForSleep(bool start);

 private:
  explicit LogindPowerService(QObject* parent);
  // A new inhibitor of the mode ("block" or "delay"); -1 when logind refuses.
  int inhibit(const QString& mode);
  static void closeFd(int& fd);

  int m_blockFd = -1;
  int m_delayFd = -1;
  bool m_delayWanted = false;
};

}  // namespace power
