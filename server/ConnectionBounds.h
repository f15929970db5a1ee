#pragma once
// The bounds of the server's connections, kept apart from the sockets: each connection is
// known by a key of the server's choosing (never 0).
//
// A connection is unfinished from its TCP connection to its successful hello. One address may
// hold MaxUnfinishedPerAddress of them, so that silent or slow connections never keep correct
// workstations out: a new connection of an address at its bound takes the place of the
// address's oldest connection that has not sent its hello yet. A connection whose hello has
// come (waiting for its turn, being checked, being answered) never gives way; when every place
// of the address holds one, the new connection is refused. All addresses together may hold
// maxUnfinished, and the server accepts no more while they do.
//
// A signed-in connection counts against its login (case-folded) and against all, up to
// MaxSignedInPerLogin and maxSignedIn; a sign-in over either is refused.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>

namespace izorv::server {

class ConnectionBounds {
 public:
  using Key = quintptr;

  static constexpr int MaxUnfinishedPerAddress = 32;
  // The most unfinished connections in all, of a process that may open that many files:
  // half of them, so that the rest stays for the workstations that are served and for the
  // data file's journal.
  static int maxUnfinished(qint64 openFiles);
  // The most signed-in connections of one login, and in all (an eighth of the files: each may
  // hold a snapshot's copy besides its own).
  static constexpr int MaxSignedInPerLogin = 8;
  static int maxSignedIn(qint64 openFiles);

  // The bounds of a process that may open openFiles files; room is called whenever the
  // unfinished connections in all fall below their bound again.
  ConnectionBounds(qint64 openFiles, std::function<void()> room);

  // Whether the server may accept one more connection.
  bool wantsConnection() const { return m_unfinishedTotal < m_maxUnfinished; }

  // A new connection of the address takes a place, maybe one that another gives way; or it is
  // refused, and is to be closed at once.
  struct Admission {
    bool admitted = true;
    Key givesWay = 0;  // the connection to be closed for it; 0 for none
  };
  Admission admit(Key connection, const QHostAddress& address);
  // The place of a connection, and its age, go to another key (its socket was upgraded);
  // false when it holds none.
  bool move(Key from, Key to);
  // Its hello has come: it no longer gives way.
  void helloCame(Key connection);
  // It signs in as the login, giving its unfinished place back; false, and nothing changes,
  // when the login or all hold as many signed-in connections as they may.
  bool signIn(Key connection, const QString& login);
  // It has ended: whatever it held is given back.
  void end(Key connection);

  // The signed-in connections of the login and in all, and their bound in all.
  int signedIn(const QString& login) const { return m_signedIn.value(folded(login)); }
  int signedInTotal() const { return m_signedInTotal; }
  int signedInBound() const { return m_maxSignedIn; }

 private:
  // A login as the counts know it: one login whatever the case it is written in.
  static QString folded(const QString& login) { return login.toCaseFolded(); }
  struct Place {
    QHostAddress address;
    bool helloCame = false;
    bool signedIn = false;
    QString login;  // case-folded, once signed in
  };
  // Takes the connection out of its address's unfinished ones.
  void leaveUnfinished(Key connection, const QHostAddress& address);

  int m_maxUnfinished = 0;
  int m_maxSignedIn = 0;
  std::function<void()> m_room;
  QHash<Key, Place> m_places;
  QHash<QHostAddress, QList<Key>> m_unfinished;  // per address, the oldest first
  int m_unfinishedTotal = 0;
  QHash<QString, int> m_signedIn;  // per login, case-folded
  int m_signedInTotal = 0;
};

}  // namespace izorv::server
