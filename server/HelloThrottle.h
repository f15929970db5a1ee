#pragma once
// Slows password guessing down: failed hellos are counted per address and per login, and
// after a few of them each further hello of that address or login waits before its password
// is checked. The wait grows with the failures and is bounded, so that a correct workstation
// behind the guesser's address, or the real user of a guessed login, still gets in within
// seconds; failures are forgotten after a quiet while.

#include <QHash>
#include <QHostAddress>
#include <QString>

namespace izorv::server {

class HelloThrottle {
 public:
  // Failures that cost nothing; then the wait starts at FirstDelayMs and doubles up to
  // MaxDelayMs.
  static constexpr int FreeFailures = 3;
  static constexpr int FirstDelayMs = 500;
  static constexpr int MaxDelayMs = 4000;
  // Failures are forgotten this long after the last one.
  static constexpr qint64 MemoryMs = 10 * 60 * 1000;
  // The most addresses and logins remembered each (the oldest failure gives way).
  static constexpr int MaxRemembered = 10000;

  // How long a hello of the login from the address waits before its check.
  int delayMs(const QHostAddress& address, const QString& login, qint64 nowMs) const;
  // Whether the address or the login failed lately (its check comes after the others').
  bool suspect(const QHostAddress& address, const QString& login, qint64 nowMs) const;
  void failed(const QHostAddress& address, const QString& login, qint64 nowMs);

 private:
  struct Failures {
    int count = 0;
    qint64 lastMs = 0;
  };
  template <typename Key>
  static int recent(const QHash<Key, Failures>& failures, const Key& key, qint64 nowMs);
  template <typename Key>
  static void count(QHash<Key, Failures>& failures, const Key& key, qint64 nowMs);

  QHash<QHostAddress, Failures> m_addresses;
  QHash<QString, Failures> m_logins;  // case-folded
};

}  // namespace izorv::server
