/*
 * Keeps the counts behind the admission rules. m_places maps each key to its address and state,
 * m_unfinished lists each address's unfinished keys oldest first, and two totals plus the
 * per-login counts track what is held. Callers report each step (admit, move, helloCame, signIn,
 * end) so that the lists and counts stay in step with the sockets.
 */
#include "server/ConnectionBounds.h"

#include <algorithm>

namespace izorv::server {

// For 1024 open files the bound is 512 unfinished connections; below 16 files it stays at 8, and
// above 8192 at 4096.
int ConnectionBounds::maxUnfinished(qint64 openFiles) { return int(std::clamp<qint64>(openFiles / 2, 8, 4096)); }

int ConnectionBounds::maxSignedIn(qint64 openFiles) { return int(std::clamp<qint64>(openFiles / 8, 8, 4096)); }

ConnectionBounds::ConnectionBounds(qint64 openFiles, std::function<void()> room)
    : m_maxUnfinished(maxUnfinished(openFiles)), m_maxSignedIn(maxSignedIn(openFiles)), m_room(std::move(room)) {}

ConnectionBounds::Admission ConnectionBounds::admit(Key connection, const QHostAddress& address) {
  Admission admission;
  QList<Key>& held = m_unfinished[address];
  if (held.size() >= MaxUnfinishedPerAddress) {
    // Silent connections from an address that others share (one network behind a router, a
    // terminal server) never keep a workstation out, nor close one whose hello has come.
    const auto silent = std::find_if(held.begin(), held.end(), [this](Key k) { return !m_places.value(k).helloCame; });
    // The count of the connection that gives way is dropped here without leaveUnfinished, so room
    // is not called: the new connection takes its place at once.
    if (silent == held.end()) {
      admission.admitted = false;
      return admission;
    }
    admission.givesWay = *silent;
    held.erase(silent);
    m_places.remove(admission.givesWay);
    --m_unfinishedTotal;
  }
  held.append(connection);
  Place place;
  place.address = address;
  m_places.insert(connection, place);
  ++m_unfinishedTotal;
  return admission;
}

bool ConnectionBounds::move(Key from, Key to) {
  const auto it = m_places.constFind(from);
  if (it == m_places.cend()) return false;
  const Place place = *it;
  m_places.erase(it);
  m_places.insert(to, place);
  if (!place.signedIn) {
    QList<Key>& held = m_unfinished[place.address];
    // Replaced in place, so the moved connection keeps its age in the list.
    std::replace(held.begin(), held.end(), from, to);
  }
  return true;
}

void ConnectionBounds::helloCame(Key connection) {
  const auto it = m_places.find(connection);
  if (it != m_places.end()) it->helloCame = true;
}

bool ConnectionBounds::signIn(Key connection, const QString& login) {
  const QString key = folded(login);
  if (m_signedIn.value(key) >= MaxSignedInPerLogin || m_signedInTotal >= m_maxSignedIn) return false;
  Place& place = m_places[connection];
  if (place.signedIn) return true;
  leaveUnfinished(connection, place.address);
  place.signedIn = true;
  place.login = key;
  ++m_signedIn[key];
  ++m_signedInTotal;
  return true;
}

void ConnectionBounds::end(Key connection) {
  const auto it = m_places.constFind(connection);
  if (it == m_places.cend()) return;
  const Place place = *it;
  m_places.erase(it);
  if (!place.signedIn) {
    leaveUnfinished(connection, place.address);
    return;
  }
  const auto held = m_signedIn.find(place.login);
  // A login's entry is removed when its count reaches zero.
  if (held != m_signedIn.end() && --held.value() <= 0) m_signedIn.erase(held);
  --m_signedInTotal;
}

void ConnectionBounds::leaveUnfinished(Key connection, const QHostAddress& address) {
  const auto it = m_unfinished.find(address);
  if (it == m_unfinished.end() || !it->removeOne(connection)) return;
  if (it->isEmpty()) m_unfinished.erase(it);
  // Only the step from the bound to one below calls room, the moment wantsConnection() turns true:
  // with a bound of 512, going from 512 to 511 calls it, and from 511 to 510 does not.
  if (m_unfinishedTotal-- == m_maxUnfinished && m_room) m_room();
}

}  // namespace izorv::server
