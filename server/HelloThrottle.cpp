#include "server/HelloThrottle.h"

#include <algorithm>

namespace izorv::server {

namespace {

int delayFor(int failures) {
  if (failures < HelloThrottle::FreeFailures) return 0;
  const int doublings = std::min(failures - HelloThrottle::FreeFailures, 16);
  return int(std::min<qint64>(qint64(HelloThrottle::FirstDelayMs) << doublings, HelloThrottle::MaxDelayMs));
}

}  // namespace

template <typename Key>
int HelloThrottle::recent(const QHash<Key, Failures>& failures, const Key& key, qint64 nowMs) {
  const auto it = failures.constFind(key);
  return it == failures.cend() || nowMs - it->lastMs > MemoryMs ? 0 : it->count;
}

template <typename Key>
void HelloThrottle::count(QHash<Key, Failures>& failures, const Key& key, qint64 nowMs) {
  if (!failures.contains(key) && failures.size() >= MaxRemembered) {
    failures.removeIf([nowMs](const auto& f) { return nowMs - f.value().lastMs > MemoryMs; });
    if (failures.size() >= MaxRemembered) {
      auto oldest = failures.begin();
      for (auto it = failures.begin(); it != failures.end(); ++it)
        if (it->lastMs < oldest->lastMs) oldest = it;
      failures.erase(oldest);
    }
  }
  Failures& f = failures[key];
  if (nowMs - f.lastMs > MemoryMs) f.count = 0;
  ++f.count;
  f.lastMs = nowMs;
}

int HelloThrottle::delayMs(const QHostAddress& address, const QString& login, qint64 nowMs) const {
  return std::max(delayFor(recent(m_addresses, address, nowMs)),
                  delayFor(recent(m_logins, login.toCaseFolded(), nowMs)));
}

bool HelloThrottle::suspect(const QHostAddress& address, const QString& login, qint64 nowMs) const {
  return recent(m_addresses, address, nowMs) > 0 || recent(m_logins, login.toCaseFolded(), nowMs) > 0;
}

void HelloThrottle::failed(const QHostAddress& address, const QString& login, qint64 nowMs) {
  count(m_addresses, address, nowMs);
  count(m_logins, login.toCaseFolded(), nowMs);
}

}  // namespace izorv::server
