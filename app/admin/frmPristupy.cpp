/*
 * Edits one user's level for each right at a time. The rights from RightRows are copied into a
 * temporary table so the grid can show key and name from a recordset. Levels live in m_rows and
 * reach the grid through a virtual column with read and write handlers. Choosing another user in
 * the box loads that user's levels, but pending changes (m_pending) are asked about first, and a
 * failed save sets the box back. Save and OK write through SaveUserRights and refresh the main
 * menus. The users button opens the users' list and then refills the box.
 */
#include "app/admin/frmPristupy.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/admin/AdminLog.h"
#include "app/admin/frmUzivatele.h"
#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/WarningTone.h"
#include "app/shell/ShellSql.h"
#include "app/shell/frmMdiRiruda.h"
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

const QString kCaption = QStringLiteral("Přístupová oprávnění uživatele k funkcím programu");
const QString kLevelColumn = QStringLiteral("Pristup");
const QString kUsersSql = QStringLiteral("SELECT Uzivatel FROM Uzivatele ORDER BY Uzivatel");

// The function that shows the users' list is held in a function-local static; it defaults to a
// modal frmUzivatele, and setUsersWindow replaces it.
std::function<void(QWidget*)>& usersWindow() {
  static std::function<void(QWidget*)> show = [](QWidget* parent) {
    frmUzivatele users(parent);
    users.exec();
  };
  return show;
}

// The list of rights as records for the grid: a table of this connection only, which no
// other workstation sees and which nothing ever sends back to the data file.
std::shared_ptr<db::Recordset> rightsRecordset(const QList<RightRow>& rows) {
  // IF NOT EXISTS reuses the connection's temp table on a later opening, and the DELETE empties
  // what that opening left.
  const auto conn = db::DbGateway::MainConnection();
  conn->Execute(QStringLiteral(
      "CREATE TEMP TABLE IF NOT EXISTS PravaUzivatele (Poradi INT PRIMARY KEY, Klic VARCHAR(10), Nazev VARCHAR(50), "
      "MaxPristup INT)"));
  conn->Execute(QStringLiteral("DELETE FROM temp.PravaUzivatele"));
  // Poradi is the index into rows, so ORDER BY Poradi gives the records in the order of rows.
  for (int i = 0; i < rows.size(); ++i)
    conn->Execute(QStringLiteral("INSERT INTO temp.PravaUzivatele VALUES (?,?,?,?)"),
                  {vb::Variant(int32_t(i)), vb::Variant(rows[i].key), vb::Variant(rows[i].name),
                   vb::Variant(int32_t(rows[i].maxLevel))});
  // MaxPristup is loaded but bound to no column; the level cell takes maxLevel from m_rows
  // instead.
  return conn->OpenRecordset(QStringLiteral("SELECT Klic, Nazev, MaxPristup FROM temp.PravaUzivatele ORDER BY Poradi"),
                             db::CursorType::Static, db::LockType::BatchOptimistic, db::CursorLocation::Client);
}

}  // namespace

bool frmPristupy::Run() {
  if (!oPristupy || !oPristupy->Administrator()) return false;
  return runLocked(QStringLiteral("Pristupy"), [] {
    frmPristupy w(frmMdiRiruda::instance());
    w.exec();
  });
}

void frmPristupy::setUsersWindow(std::function<void(QWidget*)> show) {
  // An empty function restores the default window, so usersWindow() never holds an empty function.
  usersWindow() = show ? std::move(show) : [](QWidget* parent) {
    frmUzivatele users(parent);
    users.exec();
  };
}

frmPristupy::frmPristupy(QWidget* parent) : AdminDialog(parent) {
  setObjectName(QStringLiteral("frmPristupy"));
  setWindowTitle(kCaption);

  m_lbl = new QLabel(QStringLiteral("Přístupová práva uživatele"), this);
  m_ftbUzivatel = new tamb::FTextBox(this);
  m_ftbUzivatel->setObjectName(QStringLiteral("ftbUzivatel"));
  tamb::FTextBoxProperties p;
  p.SetList = true;
  p.EnableEmpty = false;
  p.MaxLength = 30;
  m_ftbUzivatel->configure(p);
  m_ftbUzivatel->setMinimumWidth(260);

  m_flg = new tamb::FlgEdit(this);
  m_flg->setObjectName(QStringLiteral("flg"));
  m_flg->setEditId(QStringLiteral("Pristupy"));
  // Rows can be neither added nor deleted, because they are the fixed list of rights.
  m_flg->setEnableButtons(false);
  m_flg->setEnableAdd(false);
  m_flg->setEnableDel(false);
  m_flg->setSortOnHeadClick(true);
  m_flg->setCaption(QStringLiteral(" Přístupová práva"));

  m_cmdOk = addButton("cmdOk", QStringLiteral("&Ok"));
  m_cmdZapis = addButton("cmdZapis", QStringLiteral("&Uložit"));
  m_cmdUzivatele = addButton("cmdUzivatele", QStringLiteral("Uživatelé"));
  m_cmdStorno = addButton("cmdStorno", QStringLiteral("Storno"));

  auto* top = new QHBoxLayout;
  top->addWidget(m_lbl);
  top->addWidget(m_ftbUzivatel);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_cmdUzivatele);
  buttons->addStretch(1);
  buttons->addWidget(m_cmdOk);
  buttons->addWidget(m_cmdZapis);
  buttons->addWidget(m_cmdStorno);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_flg, 1);
  layout->addLayout(buttons);
  resize(720, 620);

  // ListChanged is also reported for setValue from code; m_quietList mutes it where the window
  // sets the box back itself.
  connect(m_ftbUzivatel, &tamb::FTextBox::ListChanged, this, &frmPristupy::ftbUzivatel_ListChanged);
  connect(m_flg, &tamb::FlgEdit::ReadVirtualData, this, &frmPristupy::flg_ReadVirtualData);
  connect(m_flg, &tamb::FlgEdit::WriteVirtualData, this, &frmPristupy::flg_WriteVirtualData);
  connect(m_flg, &tamb::FlgEdit::RowChange, this, &frmPristupy::flg_RowChange);
  connect(m_flg, &tamb::FlgEdit::SaveCell, this, &frmPristupy::flg_SaveCell);
  connect(m_cmdOk, &QPushButton::clicked, this, &frmPristupy::cmdOk_Click);
  connect(m_cmdZapis, &QPushButton::clicked, this, &frmPristupy::cmdZapis_Click);
  connect(m_cmdUzivatele, &QPushButton::clicked, this, &frmPristupy::cmdUzivatele_Click);
  connect(m_cmdStorno, &QPushButton::clicked, this, &frmPristupy::cmdStorno_Click);
}

frmPristupy::~frmPristupy() = default;

// The list of rights, the users and the first user's levels.
void frmPristupy::firstShowing() {
  ui::LongWork::pump();
  underHourglass("rights editor not filled:", [this] {
    // Without oPristupy the list is empty and the grid shows no rights.
    m_rows = oPristupy ? RightRows(*oPristupy) : QList<RightRow>{};
    m_byKey.clear();
    // m_byKey maps each key to its index in m_rows; for a duplicate key, insert keeps the last
    // index.
    for (int i = 0; i < m_rows.size(); ++i) m_byKey.insert(m_rows[i].key, i);
    m_rs = rightsRecordset(m_rows);
    m_flg->setRecordset(m_rs);
    m_flg->AddColumn(vb::Variant(QStringLiteral("Klic")), false)->setTitle(QStringLiteral("Funkce"));
    m_flg->AddColumn(vb::Variant(QStringLiteral("Nazev")), false)->setTitle(QStringLiteral("Název funkce"));
    // The level column has no field behind it: the virtual data handlers map it to m_rows.
    m_flg->AddVirtualColumn(kLevelColumn, tamb::dtAlfanum, 15, tamb::cmEditable);
    tamb::FlgEColumn* level = m_flg->FlgColumns()(kLevelColumn);
    level->setTitle(QStringLiteral("Přístupové právo"));
    level->setAlignment(tamb::caCenter);
    // An empty keep shows the first login and loads its levels.
    fillUsers(QString());
    LoadGridWidths(*m_flg);
    m_flg->Refresh();
    FillGridWidth(*m_flg, QStringLiteral("Nazev"));
  });
}

// Fills the user box with every login and shows keep, or the first login when keep is gone.
void frmPristupy::fillUsers(const QString& keep) {
  const auto conn = db::DbGateway::MainConnection();
  QString login;
  // keep is looked up again because the users' list may have removed it meanwhile.
  if (!keep.isEmpty()) {
    const auto found = izorv::shell::QueryRows(
        *conn, QStringLiteral("SELECT Uzivatel FROM Uzivatele WHERE Uzivatel = ?"), {vb::Variant(keep)});
    // When keep is found, login is its stored spelling, trimmed.
    if (!found.isEmpty()) login = found.first().first().toString().trimmed();
  }
  auto users =
      conn->OpenRecordset(kUsersSql, db::CursorType::Static, db::LockType::ReadOnly, db::CursorLocation::Client);
  // The fallback is the first login in ORDER BY Uzivatel order.
  if (login.isEmpty() && !users->isEOF()) login = users->field(QStringLiteral("Uzivatel")).Value().toString();
  m_ftbUzivatel->Clear();
  m_ftbUzivatel->InitList(users);
  if (login.isEmpty()) {
    // Nobody is registered: nothing to show.
    m_shownUser.clear();
    return;
  }
  m_ftbUzivatel->setValue(login);  // reports the change: the user's levels are read
  // If setValue reported the change, m_shownUser already equals login and nothing is read twice.
  // If it did not (the box already held login), the levels are loaded here.
  if (m_shownUser != login) ftbUzivatel_ListChanged();
}

void frmPristupy::ftbUzivatel_ListChanged() {
  // Set while the window puts the box back itself, so that change triggers no load.
  if (m_quietList) return;
  const QString chosen = m_ftbUzivatel->Value();
  // With pending changes the user is asked; No drops them without a reload, because the new user's
  // levels are loaded right after.
  if (m_pending && !askSaveShown(false)) {
    // The previous user's changes could not be saved: the box goes back to that user.
    m_quietList = true;
    m_ftbUzivatel->setValue(m_shownUser);
    m_quietList = false;
    return;
  }
  m_shownUser = chosen;
  LoadUserRights();
}

bool frmPristupy::askSaveShown(bool reloadOnNo) {
  Sound::systemBeep();
  if (ui::MsgBox(SaveUserQuestion(m_shownUser), ui::vbYesNo + ui::vbQuestion, kCaption) == ui::vbYes)
    return SaveUserRights();
  // reloadOnNo restores the stored levels of the same user for callers that keep showing them.
  if (reloadOnNo) LoadUserRights();
  m_pending = false;
  return true;
}

// Maps the trimmed Klic of m_rs's current record, so it follows the grid's header-click sorting
// rather than row numbers; an unknown key gives -1.
int frmPristupy::currentRight() const {
  if (!m_rs || m_rs->isEOF() || m_rs->isBOF()) return -1;
  const QString key = m_rs->field(QStringLiteral("Klic")).Value().toString().trimmed();
  return m_byKey.value(key, -1);
}

void frmPristupy::LoadUserRights() {
  // Qualified so that the free function, not this member, fills m_rows for m_shownUser.
  if (!underHourglass("levels of a user not read:", [this] {
        izorv::admin::LoadUserRights(*db::DbGateway::MainConnection(), m_shownUser, m_rows);
      })) {
    // Nothing is shown, and nothing can be saved, for a user whose levels are unknown.
    for (RightRow& row : m_rows) row.level.clear();
    m_shownUser.clear();
  }
  // Refresh redraws the virtual level cells from m_rows; after a load, success or not, no shown
  // level is unsaved.
  m_flg->Refresh();
  m_pending = false;
}

bool frmPristupy::SaveUserRights() {
  if (m_shownUser.isEmpty()) return true;  // no user's levels are shown
  const bool saved = underHourglass(
      "levels of a user not saved:",
      [this] {
        izorv::admin::SaveUserRights(*db::DbGateway::MainConnection(), m_shownUser, m_rows);
        m_flg->Refresh();
      },
      true);
  // On failure m_pending stays set, so OK keeps the window open and closing asks.
  if (!saved) return false;
  // The shown user may be the logged-in one.
  RefreshMainMenus();
  m_pending = false;
  return true;
}

void frmPristupy::flg_ReadVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int) {
  if (!col || col->Name() != kLevelColumn) return;
  const int i = currentRight();
  // The shown text comes from LevelName over the right's maximum and its level; a record not in
  // m_byKey leaves the cell as the grid gave it.
  if (i >= 0) *vValue = vb::Variant(LevelName(m_rows[i].maxLevel, m_rows[i].level));
}

void frmPristupy::flg_WriteVirtualData(vb::Variant* vValue, tamb::FlgEColumn* col, int) {
  if (!col || col->Name() != kLevelColumn) return;
  const int i = currentRight();
  if (i < 0) return;
  // LevelDigit maps the shown text back to the stored level; an empty result or an unchanged level
  // leaves m_pending alone.
  const QString digit = LevelDigit(vValue->toString());
  if (digit.isEmpty() || m_rows[i].level == digit) return;
  m_rows[i].level = digit;
  m_pending = true;
}

void frmPristupy::flg_RowChange() {
  const int i = currentRight();
  if (i < 0) return;
  tamb::FlgEColumn* level = m_flg->FlgColumns()(kLevelColumn);
  level->ListClear();
  // The drop-down list is rebuilt on every row change, since its choices depend on that right's
  // maxLevel.
  for (const QString& choice : LevelChoices(m_rows[i].maxLevel)) level->ListAdd(choice);
}

void frmPristupy::flg_SaveCell(bool* enableSave, vb::Variant* cellValue, tamb::FlgEColumn* col, tamb::FTextBox*) {
  if (!col || col->Name() != kLevelColumn) return;
  const int i = currentRight();
  if (i < 0) return;
  // Without oPristupy the own login is empty for CheckRightEdit.
  const QString login = oPristupy ? oPristupy->Login() : QString();
  // Plays the warning, shows the message and vetoes the cell; each refusing case returns through
  // it.
  const auto refuse = [&](const char* message) {
    WarningTone();
    ui::MsgBox(QString::fromUtf8(message), ui::vbExclamation, kCaption);
    *enableSave = false;
  };
  // CheckRightEdit judges the new text against all rows, the edited index, the chosen user and the
  // own login.
  switch (CheckRightEdit(m_rows, i, cellValue->toString(), m_ftbUzivatel->Value(), login)) {
    case RightEdit::Allow:
      return;
    case RightEdit::RefuseOwnAdmin:
      return refuse(kMsgOwnAdmin);
    case RightEdit::RefuseAdminSection:
      return refuse(kMsgAdminSection);
    case RightEdit::RefuseLastSection:
      return refuse(kMsgLastSection);
    case RightEdit::AskGrantAdmin:
      WarningTone();
      // Cancel vetoes the cell; on OK the cell is saved and GrantAllSections changes m_rows, with
      // m_pending set only when it reports a change.
      if (ui::MsgBox(QString::fromUtf8(kMsgGrantAdmin), ui::vbOKCancel + ui::vbInformation, kCaption) != ui::vbOK) {
        *enableSave = false;
        return;
      }
      if (GrantAllSections(m_rows)) m_pending = true;
      // The section cells show their new levels once the edit of this cell has ended.
      QTimer::singleShot(0, m_flg, [grid = m_flg] { grid->Refresh(); });
      return;
  }
}

void frmPristupy::cmdZapis_Click() {
  if (m_shownUser.isEmpty()) return;
  // The result is not needed here: a failure has been shown and leaves m_pending set.
  SaveUserRights();
}

void frmPristupy::cmdOk_Click() {
  // Pending changes are saved without asking; a failed save keeps the window open.
  if (m_pending && !SaveUserRights()) return;
  closeByCode();
}

void frmPristupy::cmdUzivatele_Click() {
  // Pending changes are settled before the list opens: No reloads the stored levels, and a failed
  // save cancels opening the list.
  if (m_pending && !askSaveShown(true)) return;
  usersWindow()(this);
  underHourglass("users not read again:", [this] {
    const QString keep = m_shownUser;
    m_shownUser.clear();  // the kept user's levels are read again
    fillUsers(keep);
  });
}

// Only pending level changes ask before closing.
bool frmPristupy::queryUnload() { return !m_pending || askQuit(kMsgQuitUnsaved); }

}  // namespace izorv::admin
