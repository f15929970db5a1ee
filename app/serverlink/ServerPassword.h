#pragma once
// The password with which the workstation's user signs in to the central server. It is
// asked for once in a run (frmHesloServer) and kept only in memory, never stored.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

namespace izorv::serverlink {

class frmHesloServer : public QDialog {
  Q_OBJECT
 public:
  explicit frmHesloServer(const QString& login, QWidget* parent = nullptr);
  QString password() const;

 private:
  QLineEdit* m_txtHeslo;
  QPushButton* m_cmdOK;
};

class ServerPassword {
 public:
  // The password of this run; asks for it when there is none yet. No value when the user
  // cancels the question.
  static std::optional<QString> get(const QString& login);
  // The password of this run is known: get() asks nothing.
  static bool known();
  // The server refused it: the next connection asks again (the session token goes too).
  static void forget();
  // The session token the server handed out at the last hello of this run, so that the next
  // hello needs no password check; empty when there is none. Kept only in memory.
  static QString token();
  static void setToken(const QString& token);
};

}  // namespace izorv::serverlink
