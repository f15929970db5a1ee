/*
 * Keeps the server password and the session token in file-local variables for the life of the
 * process. get() returns the stored password, or asks for it once through frmHesloServer and
 * stores it. forget() drops both the password and the token, so the next get() asks again.
 */
#include "app/serverlink/ServerPassword.h"

#include "platform/ui/Hourglass.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace izorv::serverlink {

namespace {
// No value means not yet asked or forgotten; an empty password is never stored.
std::optional<QString> g_password;
QString g_token;
}  // namespace

frmHesloServer::frmHesloServer(const QString& login, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmHesloServer"));
  setWindowTitle(QStringLiteral("Přihlášení k serveru"));
  auto* form = new QFormLayout(this);
  auto* user = new QLabel(login, this);
  user->setObjectName(QStringLiteral("lblUzivatel"));
  form->addRow(QStringLiteral("Uživatel:"), user);
  m_txtHeslo = new QLineEdit(this);
  m_txtHeslo->setObjectName(QStringLiteral("txtHeslo"));
  m_txtHeslo->setEchoMode(QLineEdit::Password);
  m_txtHeslo->setMinimumWidth(220);
  form->addRow(QStringLiteral("Heslo k serveru:"), m_txtHeslo);
  auto* buttons = new QDialogButtonBox(this);
  m_cmdOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
  m_cmdOK->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cmdStorno"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

QString frmHesloServer::password() const { return m_txtHeslo->text(); }

std::optional<QString> ServerPassword::get(const QString& login) {
  if (g_password) return g_password;
  // The question opens over whichever window is active at that moment.
  frmHesloServer dialog(login, QApplication::activeWindow());
  int answer;
  {
    const ui::detail::ArrowWhileDialog arrow;  // the dialog waits for the user, not the other way
    answer = dialog.exec();
  }
  // A cancel or an empty entry stores nothing and returns no value, so the next call asks again.
  if (answer != QDialog::Accepted || dialog.password().isEmpty()) return std::nullopt;
  g_password = dialog.password();
  return g_password;
}

bool ServerPassword::known() { return g_password.has_value(); }

void ServerPassword::forget() {
  g_password.reset();
  // The token is cleared with the password, so the next hello cannot rely on the refused session.
  g_token.clear();
}

QString ServerPassword::token() { return g_token; }

void ServerPassword::setToken(const QString& token) { g_token = token; }

}  // namespace izorv::serverlink
