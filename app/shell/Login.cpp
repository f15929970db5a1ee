/*
 * Logs the user in against the main data file. ClaimSession does the admission, the administrator
 * bootstrap, the cleanup of a dead session, the session table and the login row inside one
 * transaction. ChooseSection picks the working section from the remembered one and the Pristupy
 * denials. LoginUser joins these for the main window, tells the user about any refusal or runtime
 * error and returns Ended. RightsOfUser answers IRights from the global oPristupy.
 */
#include "app/shell/Login.h"

#include "app/core/Globals.h"
#include "app/core/Locks.h"
#include "app/core/Pristupy.h"
#include "app/core/Schema.h"
#include "app/core/Settings.h"
#include "app/core/SqlUtil.h"
#include "app/shell/Neighbours.h"
#include "app/shell/Sections.h"
#include "app/shell/ShellLog.h"
#include "app/shell/ShellSql.h"
#include "app/shell/frmMdiRiruda.h"
#include "platform/db/DbGateway.h"
#include "platform/db/Recordset.h"
#include "platform/db/TransactionGuard.h"
#include "platform/sound/Sound.h"
#include "platform/ui/LongWork.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "platform/vbrt/Runtime.h"
#include "platform/vbrt/RuntimeError.h"

namespace izorv::shell {

namespace {

// The rights object as the main window's commands ask it.
class RightsOfUser : public IRights {
 public:
  // Both queries answer false while no rights object exists.
  bool Administrator() const override { return oPristupy && oPristupy->Administrator(); }
  bool IsEnable(int index) const override { return oPristupy && oPristupy->IsEnable(index); }
};

RightsOfUser s_rights;

bool registered(db::DbConnection& conn, const QString& login) {
  return QueryHasRow(conn, QStringLiteral("SELECT Uzivatel FROM Uzivatele WHERE Uzivatel = ?"), {vb::Variant(login)});
}

// A section counts as denied only when a row with Pristup = 0 exists under the key "Sekce" plus
// its id, for example "Sekce4" for id 4. When no such row exists, the section is open.
bool sectionDenied(db::DbConnection& conn, const QString& login, int id) {
  return QueryHasRow(conn,
                     QStringLiteral("SELECT Pristup FROM Pristupy WHERE Uzivatel = ? and Klic = ? and Pristup = 0"),
                     {vb::Variant(login), vb::Variant(QStringLiteral("Sekce") + QString::number(id))});
}

}  // namespace

int LoginWidth() {
  const schema::TableDef* users = schema::findTable(QStringLiteral("Uzivatele"));
  const schema::ColumnDef* column = users ? users->column(QStringLiteral("Uzivatel")) : nullptr;
  // The result is 0 when the schema lacks the table or the column, and ClaimSession then skips its
  // length check.
  return column ? column->width() : 0;
}

Admission AdmitLogin(db::DbConnection& conn, const QString& login) {
  // Only an Admin row whose user is still in Uzivatele counts. An Admin row left by a deleted user
  // does not, so the next login becomes administrator.
  if (!QueryHasRow(conn, QStringLiteral("SELECT A.Uzivatel FROM Pristupy A, Uzivatele B "
                                        "WHERE A.Uzivatel = B.Uzivatel and A.Klic = 'Admin'")))
    return Admission::FirstAdministrator;
  return registered(conn, login) ? Admission::Registered : Admission::Refused;
}

SessionClaim ClaimSession(db::DbConnection& conn, const QString& login) {
  SessionClaim claim;
  // A login the users' table cannot hold would fail on its width half-way through.
  if (LoginWidth() > 0 && login.size() > LoginWidth()) {
    claim.result = SessionClaim::NameTooLong;
    return claim;
  }
  const vb::Variant who(login);
  // Every return below that comes before commit() leaves the transaction uncommitted.
  db::TransactionGuard tx(conn);
  const Admission admission = AdmitLogin(conn, login);
  if (admission == Admission::Refused) {
    claim.result = SessionClaim::NotRegistered;
    return claim;
  }
  // While no registered user is administrator, the user who logs in becomes one.
  if (admission == Admission::FirstAdministrator) {
    // A user who is already registered keeps their row and rights. A newcomer gets a fresh row,
    // and any Pristupy rows already stored under that name are removed first.
    if (!registered(conn, login)) {
      conn.Execute(QStringLiteral("INSERT INTO Uzivatele(Uzivatel,Jmeno,PocLog,LastLog) VALUES (?,'',0,null)"), {who});
      conn.Execute(QStringLiteral("DELETE FROM Pristupy WHERE Uzivatel = ?"), {who});
    }
    conn.Execute(QStringLiteral("INSERT INTO Pristupy(Klic,Uzivatel,Pristup) VALUES('Admin',?,1)"), {who});
    claim.madeAdministrator = true;
  }

  // An earlier session of the same user: alive while it holds its session table.
  if (QueryHasRow(conn, QStringLiteral("SELECT Uzivatel FROM S_Prihlaseni WHERE Uzivatel = ?"), {who})) {
    if (TestSessionAlive(conn, login)) {
      claim.result = SessionClaim::AlreadyRunning;
      return claim;
    }
    // Removing the dead session's S_Lock rows releases the record locks it still held.
    conn.Execute(QStringLiteral("DELETE FROM S_Prihlaseni WHERE Uzivatel = ?"), {who});
    conn.Execute(QStringLiteral("DELETE FROM S_Lock WHERE Uzivatel = ?"), {who});
    claim.cleanedDeadSession = true;
  }

  // The session table, held open for the whole session (a table left by a session that
  // died before its login row is used as it is).
  conn.Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + SessionTableSql(login) +
               QStringLiteral(" ( Lock char(1) )"));
  // This pessimistic recordset is kept in rsLog after the commit and is the hold that makes the
  // session count as alive.
  auto rs = conn.OpenRecordset(QStringLiteral("SELECT Lock FROM ") + SessionTableSql(login),
                               db::CursorType::ForwardOnly, db::LockType::Pessimistic);
  // An empty table gets a new row; a table left behind by an earlier session reuses its row.
  if (rs->isEOF()) rs->AddNew();
  rs->field(QStringLiteral("Lock")).setValue(vb::Variant(QStringLiteral("X")));

  const vb::Variant now(vb::Clock::now());
  conn.Execute(QStringLiteral("INSERT INTO S_Prihlaseni(Uzivatel,DCas) VALUES (?,?)"), {who, now});
  // coalesce(val(PocLog),0) counts a null PocLog as 0, so the first login stores 1.
  conn.Execute(
      QStringLiteral("UPDATE Uzivatele SET PocLog = coalesce(val(PocLog),0) + 1, LastLog = ? WHERE Uzivatel = ?"),
      {now, who});
  tx.commit();
  // rsLog is set only after the commit, so a claim that raises leaves it as it was.
  rsLog = rs;
  return claim;
}

bool AnySectionDenied(db::DbConnection& conn, const QString& login) {
  return QueryHasRow(conn,
                     QStringLiteral("SELECT A.Id FROM S_Sekce A, Pristupy B WHERE 'Sekce' || A.Id = B.Klic "
                                    "and B.Pristup = 0 and B.Uzivatel = ?"),
                     {vb::Variant(login)});
}

// Example: remembered 3 while section 3 is denied gives n = 0. Because a denial exists, S_Sekce is
// then scanned in Id order, so with ids 1, 2 and 3 and only 1 denied the result is 2. With every
// section denied the result is kNoSection. A remembered 0 with no denials stays 0.
int ChooseSection(db::DbConnection& conn, const QString& login, int remembered) {
  int n = remembered;
  if (n != 0) {
    // A negative id and an id missing from S_Sekce are also reset to 0.
    if (n < 0 || !QueryHasRow(conn, QStringLiteral("SELECT Id FROM S_Sekce WHERE Id = ?"), {vb::Variant(int32_t(n))}) ||
        sectionDenied(conn, login, n))
      n = 0;
  }
  if (n == 0 && AnySectionDenied(conn, login)) {
    // "All records" is closed: the lowest open section, or none at all.
    n = kNoSection;
    for (const Row& row : QueryRows(conn, QStringLiteral("SELECT Id FROM S_Sekce ORDER BY Id"))) {
      const int id = vb::CLng(row.value(0));
      if (!sectionDenied(conn, login, id)) {
        n = id;
        break;
      }
    }
  }
  return n;
}

LoginResult LoginUser(frmMdiRiruda& w) {
  ui::LongWork::pump();
  const QString title = w.windowTitle();
  QString login;
  try {
    login = CurrentUserName();
    // The rights object and the IRights adapter are set before the claim, so commands asked during
    // the login answer for this login.
    oPristupy = std::make_unique<Pristupy>();
    oPristupy->setLogin(login);
    Neighbours::setRights(&s_rights);

    db::DbConnection& conn = *db::DbGateway::MainConnection();
    const SessionClaim claim = ClaimSession(conn, login);
    if (claim.result == SessionClaim::NotRegistered) {
      Sound::systemBeep();
      ui::MsgBox(QStringLiteral("Uživatel '") + login + QStringLiteral("' nemá povolen přístup. Program bude ukončen."),
                 ui::vbExclamation | ui::vbOKOnly, title);
      return LoginResult::Ended;
    }
    if (claim.result == SessionClaim::NameTooLong) {
      Sound::systemBeep();
      ui::MsgBox(QStringLiteral("Jméno uživatele '") + login + QStringLiteral("' je delší než ") +
                     QString::number(LoginWidth()) +
                     QStringLiteral(" znaků, které program pro jméno uživatele dovoluje. Program bude ukončen."),
                 ui::vbExclamation | ui::vbOKOnly, title);
      return LoginResult::Ended;
    }
    if (claim.result == SessionClaim::AlreadyRunning) {
      Sound::systemBeep();
      ui::MsgBox(QStringLiteral("Uživatel '") + login +
                     QStringLiteral("' má již program spuštěn na jiném počítači. Program bude ukončen."),
                 ui::vbExclamation | ui::vbOKOnly, title);
      return LoginResult::Ended;
    }
    // LoadSekce is called on the rights object only when this claim has just made the user
    // administrator.
    if (claim.madeAdministrator) oPristupy->LoadSekce();
  } catch (const vb::RuntimeError& e) {
    // A runtime error of the claim is logged and shown with its description, and the login ends;
    // ClaimSession has not committed at that point.
    qCWarning(lcShell) << "the login failed:" << vb::describe(e);
    Sound::systemBeep();
    ui::MsgBox(QStringLiteral("Selhalo přihlášení uživatele. Program bude ukončen.\r\n") + e.description(),
               ui::vbExclamation | ui::vbOKOnly, title);
    return LoginResult::Ended;
  }

  // The section the user worked in last; then the menu and the list of that section. A
  // failure here leaves the user logged in on all records as far as it got.
  vb::Variant remembered{QString()};
  int wanted = 0;
  if (RegistryGetValue(HKEY_CURRENT_USER, PFieldsKey(), QStringLiteral("Sekce"), REG_SZ, remembered, false))
    wanted = int(vb::Val(vb::CStr(remembered)));
  nSekce = ChooseSection(*db::DbGateway::MainConnection(), login, wanted);
  w.SetSectionCaption(SectionTitle(nSekce));
  NastavMenuSkupin(w);
  // The device list removes the splash once it stands (its first activation).
  if (IDeviceList* list = Neighbours::deviceList()) list->Run(nullptr, false);
  return LoginResult::LoggedIn;
}

}  // namespace izorv::shell
