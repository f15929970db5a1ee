#pragma once
// frmKomunikace: the small modal window that shows "Probíhá komunikace" with its moving dots
// while a remote workstation exchanges records with the central server. Each of its six
// entry points runs one task: the check-out and check-in of a device card, the reload of
// the whole register, the check-out and check-in of an inspection report, and the issue
// of a report number. The window cannot be closed while its task runs.

#include "app/shell/Neighbours.h"

#include <QDialog>
#include <QJsonObject>
#include <memory>
#include <optional>

class QLabel;
class frmMdiRiruda;

namespace net {
class LinkClient;
}

namespace izorv::serverlink {

class frmKomunikace : public QDialog, public IServerLink {
  Q_OBJECT
 public:
  explicit frmKomunikace(frmMdiRiruda* main);
  ~frmKomunikace() override;

  bool Zamkni(long Id) override;
  bool Odemkni(long Id) override;
  bool Synchronizuj() override;
  bool ZamkniR(long Id) override;
  bool OdemkniR(long Id) override;
  long VystavR() override;

  // Advances the dots by one place.
  void Posun();
  QString dotsText() const;
  // True while a task runs (the window refuses to close).
  bool busy() const { return m_busy; }

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  int run(uint8_t rezim, long id);
  void runTask();

  bool ProvedZamkni();
  bool ProvedOdemkni();
  bool ProvedSynchronizuj();
  bool ProvedZamkniR();
  bool ProvedOdemkniR();
  long ProvedVystavR();

  // Connects and introduces the user; false (logged, and told when the server refused the
  // password or could not let the user in) when no connection was made.
  bool connectToServer();
  // The start of every task that reaches the server: connects, then settles the user's
  // check-outs whose outcome is not known here. False when either fails.
  bool contact();
  // Settles one such check-out (its mark released unless its rows may have been written here
  // and were); false when the server could not be asked.
  bool settleCheckOut(const QString& kind, long id, const QString& key, bool mayBeWrittenHere);
  void disconnectFromServer();
  // Ends a task: a failed connection is closed, a standing one kept for the next task.
  void endTask();
  // One request; no value when it failed (a refusal that only waiting can help is told).
  std::optional<QJsonObject> ask(const QString& op, QJsonObject args = {});
  // The same under the request key kept in the setting keyName (made when there is none);
  // a key the server refuses as another request's is forgotten, and the request sent once
  // more at once under a new one.
  std::optional<QJsonObject> askUnder(const QString& keyName, const QString& op, QJsonObject args);
  // The same in two steps (a request on its way while the last reply is worked on).
  qint64 post(const QString& op, QJsonObject args = {});
  std::optional<QJsonObject> answer(const QString& op, qint64 seq);
  // Sends the check-out of the record m_nId and tells the user why the server refused it;
  // the reply when the record is now the user's.
  std::optional<QJsonObject> checkOut(const QString& kind, QString* key);
  // Ends a check-out whose reply came: the rows were written here, or its mark is released.
  bool finishCheckOut(const QString& kind, const QString& key, bool written);
  // The steps before a check-in sends anything: the task's result when it ends there (no
  // mark here, another user's mark, the server's mark lost), no value when the record is
  // to be sent.
  std::optional<bool> checkInFirstSteps(const QString& kind, const QString& table, const vb::Variant& mark,
                                        const QString& keyName);
  // The task's result when the server did not take the check-in; no value when it did.
  std::optional<bool> checkInRefused(const QJsonObject& reply, const QString& table, const QString& keyName);
  // The device's list row takes the local row's values of the device's own columns.
  void patchListRow(long id);

  frmMdiRiruda* m_main;
  QLabel* m_label1 = nullptr;
  QLabel* m_lbl = nullptr;
  uint8_t m_nRezim = 0;
  long m_nId = 0;
  bool m_lVysledek = false;
  long m_nCislo = 0;
  int m_nPosun = 0;
  bool m_busy = false;
  bool m_started = false;
  std::unique_ptr<net::LinkClient> m_client;
  // What the standing connection was opened for (server, certificate, user, data file).
  QString m_session;
  // The error code of the server's last refusal; empty when the last request was not refused.
  QString m_refusal;
};

// Creates the window and installs it as the shell's server link.
void InstallServerLink(frmMdiRiruda& main);

}  // namespace izorv::serverlink
