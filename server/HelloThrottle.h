#pragma once
// Slows password guessing down: failed hellos are counted per address and per login, and
// after a few of them each further hello of that address or login waits before its password
// is checked. The wait grows with the failures and is bounded, so that a correct workstation
// behind the guesser's address, or the real user of a guessed login, still gets in within
// seconds; failures are forgotten after a quiet while.
//
// The checks of a throttled address or login come in turn, however many connections the
// hellos come on: each check that starts moves the next turn of its address and of its
// login on by the wait their failures call for, and a check under way counts as a failure
// of its login until it is answered. The hellos of a throttled login wait for its turn when
// their address failed lately or has a check under way; a hello from any other address (the
// real user's from elsewhere) waits only its own wait. Of the hellos waiting for a turn,
// those whose address and login failed less go first, and a hello keeps the turns it waits
// for from the hellos after it; so a correct workstation behind a guesser's address is
// checked within the longest wait. A hello waits no longer than its connection lasts (the
// server closes a connection whose hello is not done in time), so the waiting are no more
// than the unfinished connections.

#include <QHash>
#include <QHostAddress>
#include <QList>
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

  // How long a hello of the login from the address waits before its check, at least.
  int delayMs(const QHostAddress& address, const QString& login, qint64 nowMs) const;
  // Whether the address or the login failed lately (its check comes after the others').
  bool suspect(const QHostAddress& address, const QString& login, qint64 nowMs) const;

  // A hello of the login from the address waits for its check; its number.
  quint64 queue(const QHostAddress& address, const QString& login, qint64 nowMs);
  // The hellos whose check may start now, in their turn; each is under way until it is
  // answered. *nextMs is when the next may start, -1 when no hello waits.
  QList<quint64> due(qint64 nowMs, qint64* nextMs);
  // A waiting hello that will not be checked (its connection ended).
  void cancel(quint64 hello);
  // The check of a hello under way was answered.
  void answered(const QHostAddress& address, const QString& login, bool matched, qint64 nowMs);

 private:
  struct Key {
    int failures = 0;
    qint64 lastMs = 0;  // the last failure
    int underway = 0;   // checks started and not answered
    qint64 nextMs = 0;  // the earliest start of its next check in turn
  };
  struct Waiting {
    quint64 number = 0;
    QHostAddress address;
    QString login;  // case-folded
    qint64 earliestMs = 0;
  };
  template <typename Id>
  static int recent(const QHash<Id, Key>& keys, const Id& id, qint64 nowMs);
  template <typename Id>
  static Key& entry(QHash<Id, Key>& keys, const Id& id, qint64 nowMs);
  template <typename Id>
  static void ended(QHash<Id, Key>& keys, const Id& id, bool failed, qint64 nowMs);
  int addressDelay(const QHostAddress& address, qint64 nowMs) const;
  int loginDelay(const QString& login, qint64 nowMs) const;

  QHash<QHostAddress, Key> m_addresses;
  QHash<QString, Key> m_logins;  // case-folded
  QList<Waiting> m_waiting;      // in the order they came
  quint64 m_lastNumber = 0;
};

}  // namespace izorv::server
