/*
 * Edits the Uzivatele table in a grid bound to a client-side batch recordset. Three read-only
 * virtual columns show each user's logged-in state, last login and login count. These come from
 * sessionOf and are cached per login in m_sessions, and a ten-second timer refreshes the grid
 * whenever no cell is being edited. flg_SaveCell normalizes logins and refuses a change to the own
 * row's login or a duplicate. flg_ForceUpdate refuses deleting the own login and asks before
 * deleting others. OK writes the recordset through SaveUsers.
 */
#include "app/admin/frmUzivatele.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/admin/AdminData.h"
#include "app/admin/AdminLog.h"
#include "app/core/SqlUtil.h"
#include "app/shell/ShellSql.h"
#include "controls/grid/FlexGrid.h"
#include "controls/grid/FlgEColumn.h"
#include "controls/grid/FlgEdit.h"
#include "controls/inputbox/FTextBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::admin {

namespace {

const QString kCaption = QStringLiteral("Uživatelé programu");
const QString kLogin = QStringLiteral("Uzivatel");
const QString kIsLog = QStringLiteral("IsLog");
const QString kLastLog = QStringLiteral("LastLog");
const QString kPocLog = QStringLiteral("PocLog");

// A stored time as "dd.mm.yyyy hh:mm:ss"; empty for none.
QString loginTime(const vb::Variant& v) {
  if (v.isNull() || v.isEmpty()) return QString();
  const QString text = v.toString().trimmed();
  // A full timestamp is tried first, then a bare date at midnight; text that parses as neither is
  // returned unchanged.
  QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!t.isValid()) t = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
  return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : text;
}

bool sameLogin(const QString& a, const QString& b) {
  // Logins compare trimmed and case-insensitively, so " abc" equals "ABC".
  return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString ownLogin() {
  try {
    return CurrentUserName();
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "own login unknown:" << vb::describe(e);
    // An empty name never matches a non-empty login, so the own-login refusals are skipped when
    // the name is unknown.
    return QString();
  }
}

}  // namespace

frmUzivatele::frmUzivatele(QWidget* parent) : AdminDialog(parent) {
  setObjectName(QStringLiteral("frmUzivatele"));
  setWindowTitle(kCaption);

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("Uzivatele"));
  m_flg->setWarnDel(false);
  m_flg->setSortOnHeadClick(false);
  m_flg->setCaption(QStringLiteral(" Uživatelé"));

  m_cmdOk = addButton("cmdOk", QStringLiteral("&Ok"));
  m_cmdStorno = addButton("cmdStorno", QStringLiteral("Storno"));
  layOut(m_flg, {m_cmdOk, m_cmdStorno});
  resize(860, 420);

  // The timer ticks from construction; tmrRefresh_Timer does nothing until rsD exists.
  m_tmrRefresh = new QTimer(this);
  m_tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
  m_tmrRefresh->setInterval(10000);
  m_tmrRefresh->start();

  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, &frmUzivatele::flg_ReadVirtualData);
  connect(m_flg, &tamb::FlgEdit::SaveCell, this, &frmUzivatele::flg_SaveCell);
  connect(m_flg, &tamb::FlgEdit::ForceUpdate, this, &frmUzivatele::flg_ForceUpdate);
  connect(m_flg, &tamb::FlgEdit::Edited, this, &frmUzivatele::flg_Edited);
  connect(m_tmrRefresh, &QTimer::timeout, this, &frmUzivatele::tmrRefresh_Timer);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmUzivatele::cmdOk_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmUzivatele::cmdStorno_Click);
}

frmUzivatele::~frmUzivatele() = default;

// The users' rows bound to the grid.
void frmUzivatele::firstShowing() {
  ui::LongWork::pump();
  underHourglass("users' list not filled:", [this] {
    rsD = db::DbGateway::MainConnection()->OpenRecordset(QStringLiteral("SELECT * FROM Uzivatele"),
                                                         db::CursorType::Static, db::LockType::BatchOptimistic,
                                                         db::CursorLocation::Client);
    m_flg->setRecordset(rsD);
    tamb::FlgEColumn* login = m_flg->AddColumn(vb::Variant(kLogin));
    login->setTitle(QStringLiteral("Login"));
    login->setEmptyEnable(false);
    login->setEmptyInput(false);
    m_flg->AddColumn(vb::Variant(QStringLiteral("Jmeno")))->setTitle(QStringLiteral("Jméno a příjmení uživatele"));
    m_flg->AddVirtualColumn(kIsLog, tamb::dtAlfanum, 10, tamb::cmReadOnly);
    m_flg->AddVirtualColumn(kLastLog, tamb::dtAlfanum, 20, tamb::cmReadOnly);
    m_flg->AddVirtualColumn(kPocLog, tamb::dtNum, 15, tamb::cmReadOnly);
    // name binds by reference to the file's constants, which outlive the array.
    const struct {
      const QString& name;
      const char* title;
    } virtuals[] = {{kIsLog, "Přihlášen"}, {kLastLog, "Poslední přihlášení"}, {kPocLog, "Počet přihlášení"}};
    for (const auto& v : virtuals) {
      tamb::FlgEColumn* c = m_flg->FlgColumns()(v.name);
      c->setTitle(QString::fromUtf8(v.title));
      c->setAlignment(tamb::caCenter);
    }
    m_flg->FlgColumns()(kPocLog)->setFormatStr(QStringLiteral("####"));
    LoadGridWidths(*m_flg);
    m_flg->Refresh();
    // Only when no widths were stored, so LoadGridWidths turned on automatic widths.
    if (m_flg->AutoColumnWidth()) {
      // Room for a login longer than the ones there now (sized to their contents).
      constexpr int kTwipsPerPixel = 15;
      tamb::FlgEColumn* loginColumn = m_flg->FlgColumns()(kLogin);
      // Example: 16 'n' at 7 pixels each advance 112, times 15 gives a room of 1680, and the login
      // column is widened to that when its PixelWidth is smaller.
      const int32_t room =
          m_flg->flg()->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('n'))) * kTwipsPerPixel;
      if (loginColumn->PixelWidth() < room) loginColumn->setPixelWidth(room);
    }
    FillGridWidth(*m_flg, QStringLiteral("Jmeno"));
  });
}

frmUzivatele::Session frmUzivatele::sessionOf(const QString& login) {
  Session s;
  const auto conn = db::DbGateway::MainConnection();
  const vb::Variant user(login);
  // A row in S_Prihlaseni joined to Uzivatele marks the user as logged in, with DCas as the last
  // login and PocLog as the count.
  const auto logged = izorv::shell::QueryRows(
      *conn,
      QStringLiteral("SELECT A.Uzivatel, A.DCas, B.PocLog FROM S_Prihlaseni A, Uzivatele B  WHERE A.Uzivatel = "
                     "B.Uzivatel and A.Uzivatel = ?"),
      {user});
  // Only the first returned row is used when several match.
  if (!logged.isEmpty()) {
    s.isLog = QStringLiteral("Ano");
    s.lastLog = loginTime(logged.first()[1]);
    s.pocLog = logged.first()[2];
    return s;
  }
  s.isLog = QStringLiteral("Ne");
  // Otherwise the stored LastLog and PocLog are used; a login that is only in the grid has no
  // stored row, so it gets a count of 0 and no last login.
  const auto stored = izorv::shell::QueryRows(
      *conn, QStringLiteral("SELECT LastLog, PocLog FROM Uzivatele WHERE Uzivatel = ?"), {user});
  if (stored.isEmpty()) {
    s.pocLog = vb::Variant(int32_t(0));  // a login not saved yet
  } else {
    s.lastLog = loginTime(stored.first()[0]);
    s.pocLog = stored.first()[1];
  }
  return s;
}

void frmUzivatele::flg_ReadVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int) {
  if (!col || !rsD || rsD->isEOF() || rsD->isBOF()) return;
  const QString login = rsD->field(kLogin).Value().toString().trimmed();
  // The IsLog cell always re-reads the session, so each refresh sees the current state; the other
  // two cells reuse the cache and read only for a login not cached yet.
  try {
    // A row's cells are read in column order: the first one reads the tables.
    if (col->Name() == kIsLog || !m_sessions.contains(login)) m_sessions.insert(login, sessionOf(login));
  } catch (const std::exception& e) {
    qCWarning(lcAdmin) << "login state of a user not read:" << vb::describe(e);
    // On failure the cell keeps what the grid gave it.
    return;
  }
  const Session& s = m_sessions[login];
  if (col->Name() == kIsLog)
    *vValue = vb::Variant(s.isLog);
  else if (col->Name() == kLastLog)
    *vValue = vb::Variant(s.lastLog);
  else if (col->Name() == kPocLog)
    *vValue = s.pocLog;
}

void frmUzivatele::flg_SaveCell(bool* enableSave, vb::Variant* cellValue, tamb::FlgEColumn* col, tamb::FTextBox*) {
  if (!col) return;
  // An edit of any other column only marks changes as pending.
  if (col->Name() != kLogin) {
    m_pending = true;
    return;
  }
  const auto refuse = [&](const QString& message) {
    Sound::systemBeep();
    ui::MsgBox(message, ui::vbExclamation, kCaption);
    *enableSave = false;
  };
  // The normalized login is written back into the cell, so that form is the one compared and
  // saved.
  const QString login = NormalizeLogin(cellValue->toString());
  *cellValue = vb::Variant(login);
  // current is the row's login before this edit, and the row that holds the own login may not have
  // it changed.
  const QString current = rsD->field(kLogin).Value().toString();
  if (!current.trimmed().isEmpty() && sameLogin(current, ownLogin())) return refuse(QString::fromUtf8(kMsgOwnLogin));
  // The logins of every other row, unsaved ones included.
  const double here = rsD->Bookmark();
  const auto all = rsD->Clone();
  for (all->MoveFirst(); !all->isEOF(); all->MoveNext()) {
    if (all->Status() & db::adRecDeleted || all->Bookmark() == here) continue;
    if (sameLogin(all->field(kLogin).Value().toString(), login)) return refuse(DuplicateLoginMessage(login));
  }
  m_pending = true;
}

void frmUzivatele::flg_ForceUpdate(bool* enableUpdate, int* typUpdate) {
  if (*typUpdate != tamb::usDelete || !rsD || rsD->isEOF() || rsD->isBOF()) return;
  const QString login = rsD->field(kLogin).Value().toString().trimmed();
  if (!login.isEmpty() && sameLogin(login, ownLogin())) {
    Sound::systemBeep();
    ui::MsgBox(QString::fromUtf8(kMsgDeleteOwnLogin), ui::vbExclamation, kCaption);
    *enableUpdate = false;
    return;
  }
  // A row without a login is deleted without a question.
  if (login.isEmpty()) return;
  Sound::systemBeep();
  if (ui::MsgBox(DeleteUserQuestion(login), ui::vbOKCancel + ui::vbQuestion, kCaption) != ui::vbOK)
    *enableUpdate = false;
}

void frmUzivatele::flg_Edited(int*, QString* colName) {
  // A new login: the logged-in state, last login and count follow it.
  if (colName && QString::compare(*colName, kLogin, Qt::CaseInsensitive) == 0) m_flg->Refresh(true);
}

void frmUzivatele::tmrRefresh_Timer() {
  // The refresh is skipped while a cell is being edited.
  if (!rsD || m_flg->Editing()) return;
  m_flg->Refresh();
}

void frmUzivatele::cmdOk_Click() {
  if (!m_flg->UpdateRow()) return;
  // SaveUsers writes the recordset; unlike the sections window, OK saves even when nothing
  // changed.
  if (!underHourglass(
          "users not saved:", [this] { SaveUsers(*db::DbGateway::MainConnection(), *rsD); }, true))
    return;
  m_flg->setSaved(true);
  m_pending = false;
  closeByCode();
}

// m_pending is set by flg_SaveCell and cleared by a successful OK.
bool frmUzivatele::queryUnload() { return !m_pending || askQuit(kMsgQuitUnsaved); }

}  // namespace izorv::admin
