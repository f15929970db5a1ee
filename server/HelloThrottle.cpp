/*
 * Counts failed password checks per address and per case-folded login, and turns those counts into
 * waits and an order in which waiting hellos are checked. queue() records a hello with its
 * earliest start, and due() starts the hellos that may go now and marks them under way. answered()
 * ends each started check, either adding a failure or forgetting a key that no longer throttles.
 * Both tables share the Key record, and a failure older than MemoryMs counts as none. due() must
 * be called again at the time it reports through nextMs.
 */
#include "server/HelloThrottle.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace izorv::server {

namespace {

// With the defaults, 3 failures give 500 ms, 4 give 1000, 5 give 2000, and 6 or more give 4000 (7
// would give 8000, capped). The shift is capped at 16 so a huge failure count cannot shift out of
// range.
int delayFor(int failures) {
  if (failures < HelloThrottle::FreeFailures) return 0;
  const int doublings = std::min(failures - HelloThrottle::FreeFailures, 16);
  return int(std::min<qint64>(qint64(HelloThrottle::FirstDelayMs) << doublings, HelloThrottle::MaxDelayMs));
}

}  // namespace

template <typename Id>
int HelloThrottle::recent(const QHash<Id, Key>& keys, const Id& id, qint64 nowMs) {
  const auto it = keys.constFind(id);
  // A stale entry that is still stored reads as no failures, so it never has to be erased to stop
  // throttling.
  return it == keys.cend() || nowMs - it->lastMs > MemoryMs ? 0 : it->failures;
}

template <typename Id>
HelloThrottle::Key& HelloThrottle::entry(QHash<Id, Key>& keys, const Id& id, qint64 nowMs) {
  // A new id in a full table first clears entries with nothing under way and stale failures. If
  // the table is still full, the entry with the oldest last failure goes, even one with checks
  // under way.
  if (!keys.contains(id) && keys.size() >= MaxRemembered) {
    keys.removeIf([nowMs](const auto& k) { return k.value().underway == 0 && nowMs - k.value().lastMs > MemoryMs; });
    if (keys.size() >= MaxRemembered) {
      auto oldest = keys.begin();
      for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it->lastMs < oldest->lastMs) oldest = it;
      keys.erase(oldest);
    }
  }
  Key& k = keys[id];
  // A reused stale entry starts counting again from zero.
  if (nowMs - k.lastMs > MemoryMs) k.failures = 0;
  return k;
}

template <typename Id>
void HelloThrottle::ended(QHash<Id, Key>& keys, const Id& id, bool failed, qint64 nowMs) {
  if (failed) {
    Key& k = entry(keys, id, nowMs);
    // Clamped so that answering a check whose entry was evicted meanwhile cannot go negative.
    k.underway = std::max(k.underway - 1, 0);
    ++k.failures;
    k.lastMs = nowMs;
    return;
  }
  const auto it = keys.find(id);
  if (it == keys.end()) return;
  it->underway = std::max(it->underway - 1, 0);
  // Nothing left to remember of an address or login that is not throttled.
  if (it->underway == 0 && recent(keys, id, nowMs) == 0) keys.erase(it);
}

int HelloThrottle::addressDelay(const QHostAddress& address, qint64 nowMs) const {
  return delayFor(recent(m_addresses, address, nowMs));
}

int HelloThrottle::loginDelay(const QString& login, qint64 nowMs) const {
  // Checks under way count as failures of the login: 2 recent failures and 1 check under way give
  // 3, so 500 ms.
  return delayFor(recent(m_logins, login, nowMs) + m_logins.value(login).underway);
}

int HelloThrottle::delayMs(const QHostAddress& address, const QString& login, qint64 nowMs) const {
  return std::max(addressDelay(address, nowMs), loginDelay(login.toCaseFolded(), nowMs));
}

bool HelloThrottle::suspect(const QHostAddress& address, const QString& login, qint64 nowMs) const {
  return recent(m_addresses, address, nowMs) > 0 || recent(m_logins, login.toCaseFolded(), nowMs) > 0;
}

quint64 HelloThrottle::queue(const QHostAddress& address, const QString& login, qint64 nowMs) {
  // Numbers start at 1, so 0 never names a hello. The earliest start is fixed from the delay at
  // queueing time.
  m_waiting.append({++m_lastNumber, address, login.toCaseFolded(), nowMs + delayMs(address, login, nowMs)});
  return m_lastNumber;
}

QList<quint64> HelloThrottle::due(qint64 nowMs, qint64* nextMs) {
  QList<quint64> started;
  QSet<quint64> gone;
  qint64 next = std::numeric_limits<qint64>::max();
  // The addresses and logins whose next turn an earlier hello waits for.
  QSet<QHostAddress> claimedAddresses;
  QSet<QString> claimedLogins;
  // Those whose address and login failed less first, each in the order they came.
  for (int rank = 0; rank <= 2; ++rank) {
    for (const Waiting& w : std::as_const(m_waiting)) {
      if (gone.contains(w.number)) continue;
      const int addressFailures = recent(m_addresses, w.address, nowMs);
      // Rank 0 takes hellos where neither address nor login failed lately, rank 1 where one did,
      // rank 2 where both did.
      if ((addressFailures > 0) + (recent(m_logins, w.login, nowMs) > 0) != rank) continue;
      const Key address = m_addresses.value(w.address), login = m_logins.value(w.login);
      const bool inAddressTurn = addressDelay(w.address, nowMs) > 0 || address.nextMs > nowMs;
      const bool inLoginTurn =
          (addressFailures > 0 || address.underway > 0) && (loginDelay(w.login, nowMs) > 0 || login.nextMs > nowMs);
      qint64 readyMs = w.earliestMs;
      if (inAddressTurn) readyMs = std::max(readyMs, address.nextMs);
      if (inLoginTurn) readyMs = std::max(readyMs, login.nextMs);
      const bool held =
          (inAddressTurn && claimedAddresses.contains(w.address)) || (inLoginTurn && claimedLogins.contains(w.login));
      if (!held && readyMs <= nowMs) {
        Key& a = entry(m_addresses, w.address, nowMs);
        Key& l = entry(m_logins, w.login, nowMs);
        ++a.underway;
        ++l.underway;
        // The underway counters are raised first, so the login's new turn already counts this
        // check: 3 failures plus 1 under way push its next turn on by 1000 ms.
        a.nextMs = std::max(a.nextMs, nowMs + addressDelay(w.address, nowMs));
        l.nextMs = std::max(l.nextMs, nowMs + loginDelay(w.login, nowMs));
        started << w.number;
        gone.insert(w.number);
        continue;
      }
      // A hello that did not start keeps these turns from every later hello in this pass and the
      // following ranks.
      if (inAddressTurn) claimedAddresses.insert(w.address);
      if (inLoginTurn) claimedLogins.insert(w.login);
      // Held hellos wait behind a claimer whose own readyMs already bounds next.
      if (!held) next = std::min(next, readyMs);
    }
  }
  m_waiting.removeIf([&gone](const Waiting& w) { return gone.contains(w.number); });
  *nextMs = m_waiting.isEmpty() ? -1 : next;
  return started;
}

void HelloThrottle::cancel(quint64 hello) {
  // Only waiting hellos are affected; a started check is ended by answered().
  m_waiting.removeIf([hello](const Waiting& w) { return w.number == hello; });
}

void HelloThrottle::answered(const QHostAddress& address, const QString& login, bool matched, qint64 nowMs) {
  // A mismatch adds a failure to both the address and the login.
  ended(m_addresses, address, !matched, nowMs);
  ended(m_logins, login.toCaseFolded(), !matched, nowMs);
}

}  // namespace izorv::server
