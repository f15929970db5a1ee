// The login: the administrator bootstrap, refusals, an earlier session of the same user
// alive in another process or dead, the section restored; the section menu; the exit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QAction>
#include <QMenu>
#include <csignal>
#include <memory>

#include "app/core/Locks.h"
#include "app/shell/Login.h"
#include "app/shell/Sections.h"
#include "app/shell/Shutdown.h"
#include "platform/sound/Sound.h"
#include "platform/ui/MsgBox.h"
#include "platform/vbrt/Clock.h"
#include "tests/app/shell/ShellFakes.h"
#include "tests/app/shell/ShellSessionFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/QtPrinters.h"

namespace {

using izorv::shell::ClaimSession;
using izorv::shell::LoginResult;
using izorv::shell::LoginUser;
using izorv::shell::SessionClaim;

// Test class for the login: each test starts from the shell session that ShellSession and startUp
// prepare, with an empty user table unless a test registers users itself.
class Login : public shelltest::ShellSession {
 protected:
  void SetUp() override {
    ShellSession::SetUp();
    // An ASSERT in the base SetUp only leaves that function, so this check keeps startUp from
    // running on a session whose base setup already failed.
    if (HasFatalFailure()) return;
    startUp();
    if (HasFatalFailure()) return;
  }
  // The main connection is the one the login under test uses; its holds and transaction level are
  // what the tests inspect.
  db::DbConnection& conn() { return *db::DbGateway::MainConnection(); }
  // Wraps the login in single quotes so it can be pasted into SQL as a literal; a login abc
  // becomes 'abc'.
  QString who() { return QStringLiteral("'") + login + QStringLiteral("'"); }
  // What the login may change.
  QStringList snapshot() {
    // Collects every row the login could write and the names of the S_Log_ tables, so comparing
    // two snapshots shows that nothing was inserted, changed, deleted or created in between; the
    // ORDER BY clauses keep the comparison of the two tables independent of storage order.
    return q(QStringLiteral("SELECT * FROM Uzivatele ORDER BY 1")) +
           q(QStringLiteral("SELECT * FROM Pristupy ORDER BY 1,2")) + q(QStringLiteral("SELECT * FROM S_Prihlaseni")) +
           q(QStringLiteral("SELECT * FROM S_Lock")) +
           q(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log_%'"));
  }
  // Registers another user as administrator, so a later login of the test user is not the first
  // one and gets no administrator bootstrap.
  void registerAdmin(const QString& name) {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES ('%1','',0,null)").arg(name)), SQLITE_OK);
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Admin','%1',1)").arg(name)), SQLITE_OK);
  }
  // Registers the test user with PocLog 4, so each successful claim shows as one more: one orderly
  // login reads 5, and a dead child session followed by a new claim reads 6.
  void registerMe() {
    ASSERT_EQ(exec(QStringLiteral("INSERT INTO Uzivatele VALUES (%1,'',4,null)").arg(who())), SQLITE_OK);
  }

  // Runs a session of the login in a child process, which holds it until told to end
  // (orderly: false = it dies without logging out).
  struct Child {
    // Owns the forked child; the session it claimed lives as long as this process does.
    std::unique_ptr<testenv::ForkedChild> process;
    // Write end of the pipe the child blocks on; stays -1 until startChildSession fills it.
    int toChild = -1;
  };
  // Two pipes order the parent and the child: ready carries the child's one-byte claim result back
  // (1 claimed, 2 another claim result, 3 an exception), and go keeps the child blocked in read
  // until endChild writes or closes it, so the session is alive for exactly that span.
  Child startChildSession() {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    // The child opens its own connection on the same data file, so its claim is held by another
    // process and not by this one.
    auto process = std::make_unique<testenv::ForkedChild>([&] {
      ::close(ready[0]);
      ::close(go[1]);
      char ok = 0;
      try {
        auto c = db::DbConnection::open(m_path);
        ok = ClaimSession(*c, login).result == SessionClaim::Claimed ? 1 : 2;
      } catch (...) {
        ok = 3;
      }
      // The result is sent before the child blocks, so the parent never waits on a child that is
      // itself waiting.
      [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
      char cmd;
      // The read returns on the byte from endChild or on end of file when the write end closes;
      // _exit then also skips destructors and atexit handlers, so the child's session rows and
      // lock rows remain as a dead session.
      n = ::read(go[0], &cmd, 1);
      ::_exit(0);  // dies without the exit's logout
      // Never reached; it only gives the lambda its int return type.
      return 0;
    });
    ::close(ready[1]);
    ::close(go[0]);
    char ok = 0;
    EXPECT_TRUE(testenv::readable(ready[0]));
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    // Any value but 1 means the child holds no session, and the tests built on it would check
    // nothing.
    EXPECT_EQ(ok, 1) << "the child could not claim its session";
    ::close(ready[0]);
    // The parent keeps only the write end of go; the read end of ready was closed after the one
    // byte.
    return {std::move(process), go[1]};
  }
  // Waking the child and then waiting for its end makes the session die before the caller goes on;
  // ADeadSessionIsCleanedUp depends on that order.
  void endChild(Child& child) {
    const char cmd = 'x';
    [[maybe_unused]] ssize_t n = ::write(child.toChild, &cmd, 1);
    ::close(child.toChild);
    int status = 0;
    EXPECT_TRUE(child.process->ended(status));
  }
};

// With no user row at all, the first login registers itself as administrator without any message
// box, with PocLog 1, a login row and a held session table.
TEST_F(Login, TheFirstUserBecomesAdministrator) {
  // A leftover right for the same name must be dropped by the bootstrap, as the Pristupy check
  // below expects only the Admin row.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('NovaKarta',%1,0)").arg(who())), SQLITE_OK);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel, Jmeno, PocLog, LastLog FROM Uzivatele")),
            QStringList{login + QStringLiteral("||1|2026-02-01 10:00:00")});
  // Rights left from an earlier user of the name are gone.
  EXPECT_EQ(q(QStringLiteral("SELECT Klic, Uzivatel, Pristup FROM Pristupy")),
            QStringList{QStringLiteral("Admin|") + login + QStringLiteral("|1")});
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel, DCas FROM S_Prihlaseni")),
            QStringList{login + QStringLiteral("|2026-02-01 10:00:00")});
  EXPECT_TRUE(conn().isTableHeld(izorv::SessionTableName(login)));
  EXPECT_TRUE(izorv::shell::SessionActive());
  EXPECT_TRUE(oPristupy->Administrator());
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Všechny záznamy ]"));
}

// Two users racing for the bootstrap: the first claim, made through a second connection, takes the
// Admin key, so the later claim finds an administrator and is treated as an unregistered user.
TEST_F(Login, TwoFirstUsersCannotBothBecomeAdministrators) {
  auto other = db::DbConnection::open(m_path, 200);
  EXPECT_EQ(ClaimSession(*other, QStringLiteral("prvni")).result, SessionClaim::Claimed);
  // Releases this process's session recordset, so the second claim below starts without a held
  // session of its own.
  rsLog.reset();  // the first one's session stays with its connection's hold
  const SessionClaim second = ClaimSession(conn(), login);
  EXPECT_EQ(second.result, SessionClaim::NotRegistered);
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel FROM Pristupy WHERE Klic = 'Admin'")),
            QStringList{QStringLiteral("prvni")});
}

// Once an administrator exists, an unknown login gets the refusal box, with its exclamation icon
// and program title, and the snapshot stays equal, so no row or S_Log_ table was written.
TEST_F(Login, AnUnregisteredUserIsRefusedWithNothingWritten) {
  registerAdmin(QStringLiteral("spravce"));
  const QStringList before = snapshot();
  SoundRecorder sound;
  // The scripted box answers OK, the only button of the refusal.
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_EQ(LoginUser(*w), LoginResult::Ended);
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Uživatel '") + login + QStringLiteral("' nemá povolen přístup. Program bude ukončen."));
  EXPECT_EQ(boxes.last().icon, ui::vbExclamation);
  EXPECT_EQ(boxes.last().title, QStringLiteral("Zorv"));
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(izorv::shell::SessionActive());
}

// An account name wider than Uzivatele.Uzivatel is refused before anything is written.
TEST_F(Login, AnAccountNameTooLongForTheUsersTableIsRefusedWithNothingWritten) {
  // The width is checked first, so the limit of 30 that the two claims probe is known to be the
  // current one.
  ASSERT_EQ(izorv::shell::LoginWidth(), 30);
  const QStringList before = snapshot();
  // 31 characters exceed the column by one; QString counts UTF-16 units, so thirty copies of the
  // non-ASCII letter below count 30 although they take 60 bytes in UTF-8, and they must still be
  // claimed.
  EXPECT_EQ(ClaimSession(conn(), QString(31, QLatin1Char('u'))).result, SessionClaim::NameTooLong);
  EXPECT_EQ(snapshot(), before);
  EXPECT_FALSE(izorv::shell::SessionActive());
  // Thirty characters (also beyond ASCII) still fit.
  EXPECT_EQ(ClaimSession(conn(), QStringLiteral("ž").repeated(30)).result, SessionClaim::Claimed);
}

// A session held by a live child process makes the same login refuse with the running-elsewhere
// message; the snapshot is taken after the child's claim, so it proves the live session's rows
// were not touched.
TEST_F(Login, ASecondLoginWhileTheFirstLivesInAnotherProcessIsRefused) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  Child child = startChildSession();
  const QStringList before = snapshot();
  ui::MsgBoxScript boxes{ui::vbOK};
  EXPECT_EQ(LoginUser(*w), LoginResult::Ended);
  EXPECT_EQ(boxes.last().prompt,
            QStringLiteral("Uživatel '") + login +
                QStringLiteral("' má již program spuštěn na jiném počítači. Program bude ukončen."));
  // The living session's rows stay untouched.
  EXPECT_EQ(snapshot(), before);
  // Ending the child last keeps its session alive for the whole login attempt and leaves no
  // process behind.
  endChild(child);
}

// A session whose process died is taken over: the claim reports cleanedDeadSession, rewrites the
// login row, drops only the dead user's locks and counts the login again, so PocLog goes from 4 to
// 5 (child) to 6.
TEST_F(Login, ADeadSessionIsCleanedUp) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  Child child = startChildSession();
  endChild(child);  // the process ends without logging out
  // The dead user's lock must vanish while the other user's lock below must stay, which shows the
  // cleanup is limited to the login's rows.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',7,%1)").arg(who())), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',8,'spravce')")), SQLITE_OK);
  // A later clock time for the claim makes the rewritten DCas differ from the dead session's, so
  // the check below can tell the row was renewed.
  vb::Clock::setFixed(QDateTime(QDate(2026, 2, 1), QTime(11, 30)));
  ui::MsgBoxScript boxes;
  const SessionClaim claim = ClaimSession(conn(), login);
  // The clock goes back to its usual fixed time right after the claim, so nothing later in the
  // test sees the moved clock.
  vb::Clock::setFixed(QDateTime(QDate(2026, 2, 1), QTime(10, 0)));
  EXPECT_EQ(claim.result, SessionClaim::Claimed);
  EXPECT_TRUE(claim.cleanedDeadSession);
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel, DCas FROM S_Prihlaseni")),
            QStringList{login + QStringLiteral("|2026-02-01 11:30:00")});
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel FROM S_Lock")), QStringList{QStringLiteral("spravce")});
  EXPECT_EQ(q(QStringLiteral("SELECT PocLog FROM Uzivatele WHERE Uzivatel = ") + who()),
            QStringList{QStringLiteral("6")});
}

// ChooseSection keeps the remembered section when it exists and is allowed, and otherwise falls
// back: to 0 (all records) while no section is denied, else to the first allowed section in id
// order, else kNoSection.
TEST_F(Login, TheSectionComesBackOrGivesWay) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  // Sections 5, 7 and 9; the names with spaces and the empty name matter to the menu tests, not
  // here.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (5,' Pět '),(7,''),(9,'Devět')")), SQLITE_OK);
  struct Case {
    const char* denied;  // sections denied to the user
    int remembered;
    int expected;
  };
  // Traced: remembered 3 names no section, so 0; with 7 denied, 0 is no longer allowed either and
  // 5 comes first; with 5 denied and 0 remembered, 7 is the first allowed; with 5 and 7 denied, 9
  // stays; with all three denied nothing is left.
  const Case cases[] = {
      {"", 7, 7},
      {"", 3, 0},
      {"", -1, 0},
      {"7", 7, 5},
      {"5", 0, 7},
      {"5,7", 9, 9},
      {"5,7,9", 9, kNoSection},
      {"5,7,9", 0, kNoSection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.denied) + " / " + std::to_string(c.remembered));
    // Clears the previous case's denials so they do not pile up from one case to the next.
    exec(QStringLiteral("DELETE FROM Pristupy WHERE Klic LIKE 'Sekce%'"));
    // Each id in the list becomes a Sekce<id> row with value 0 for the login.
    for (const QString& id : QString::fromLatin1(c.denied).split(QLatin1Char(','), Qt::SkipEmptyParts))
      ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Sekce%1',%2,0)").arg(id, who())), SQLITE_OK);
    EXPECT_EQ(izorv::shell::ChooseSection(conn(), login, c.remembered), c.expected);
  }
}

// A user denied the only section still logs in, with no section, the no-section title, all records
// unavailable, and a single run of the device list.
TEST_F(Login, AUserDeniedEverySectionGetsAnEmptyRegister) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (5,'Pět')")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Sekce5',%1,0)").arg(who())), SQLITE_OK);
  shelltest::Log log;
  shelltest::FakeDeviceList list(log);
  Neighbours::setDeviceList(&list);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  EXPECT_EQ(nSekce, kNoSection);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Žádná sekce ]"));
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuSekce_0")));
  EXPECT_EQ(log, QStringList{QStringLiteral("list.Run")});
}

// The section submenu is rebuilt from the database on each NastavMenuSkupin call; it offers all
// records first, then each section with its id as data, and is off whenever fewer than two choices
// remain.
TEST_F(Login, TheSectionMenuFollowsTheRights) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  QMenu* menu = w->Menu(QStringLiteral("mnuSetSkupina"));
  // Renders each action as text=data, plus " (off)" when disabled, so one list comparison covers
  // caption, id and state.
  auto items = [menu] {
    QStringList out;
    for (QAction* a : menu->actions())
      out << a->text() + QLatin1Char('=') + a->data().toString() +
                 (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    return out;
  };
  auto rebuild = [this] { izorv::shell::NastavMenuSkupin(*w); };
  auto setSkupina = [this] { return w->MenuItem(QStringLiteral("mnuSetSkupina"))->isEnabled(); };

  // No sections: the submenu is off.
  rebuild();
  EXPECT_FALSE(setSkupina());
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuSekce_0")));

  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (5,' Pět '),(7,''),(9,'Devět')")), SQLITE_OK);
  rebuild();
  EXPECT_TRUE(setSkupina());
  // mid(1) skips the all-records item; a name keeps its spaces as stored, and the empty name is
  // shown as Sekce followed by the id.
  EXPECT_EQ(items().mid(1),
            (QStringList{QStringLiteral(" Pět =5"), QStringLiteral("Sekce 7=7"), QStringLiteral("Devět=9")}));

  // Section 5 denied: its item and "all records" are off, two remain open.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Sekce5',%1,0)").arg(who())), SQLITE_OK);
  rebuild();
  EXPECT_TRUE(setSkupina());
  EXPECT_FALSE(w->ItemWanted(QStringLiteral("mnuSekce_0")));
  // A denied section stays listed but disabled, and all records is no longer wanted.
  EXPECT_EQ(items().mid(1),
            (QStringList{QStringLiteral(" Pět =5 (off)"), QStringLiteral("Sekce 7=7"), QStringLiteral("Devět=9")}));

  // 5 and 7 denied: no choice is left.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Pristupy VALUES ('Sekce7',%1,0)").arg(who())), SQLITE_OK);
  // Only section 9 is left to choose, one choice, so the submenu turns off.
  rebuild();
  EXPECT_FALSE(setSkupina());

  // The rights widened again: "all records" comes back at the next build.
  ASSERT_EQ(exec(QStringLiteral("DELETE FROM Pristupy WHERE Klic LIKE 'Sekce%'")), SQLITE_OK);
  // Rights are read again on each build, so widened rights bring all records back without a new
  // login.
  rebuild();
  EXPECT_TRUE(w->ItemWanted(QStringLiteral("mnuSekce_0")));
  EXPECT_TRUE(setSkupina());

  // A section added by another user meanwhile appears at the next build.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (11,'Nová')")), SQLITE_OK);
  rebuild();
  // Five items: all records and sections 5, 7, 9 and 11.
  EXPECT_EQ(items().size(), 5);
  EXPECT_EQ(items().last(), QStringLiteral("Nová=11"));
}

// A device list that shows what it was given.
struct QueryingList : shelltest::FakeDeviceList {
  using FakeDeviceList::FakeDeviceList;
  // The condition the list hands to the section switch; tests set it to emulate a record
  // selection.
  SqlCondition where;
  QString cSelect() const override { return QStringLiteral("SELECT Id FROM Zarizeni "); }
  SqlCondition cWhere() const override { return where; }
  // Logs the record count of the recordset the switch built, or "own" when it is called without
  // one.
  void Run(std::shared_ptr<db::Recordset> rs, bool) override {
    log << (rs ? QString::number(rs->RecordCount()) : QStringLiteral("own"));
  }
};

// SwitchSection takes a position in the section menu, not an id: with sections 5 and 7, position 0
// is all records, 1 is section 5 and 2 is section 7.
TEST_F(Login, SwitchingTheSectionFiltersTheListAndIsRemembered) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  // Devices 2 and 3 sit in section 7 and device 1 in section 5, which gives the expected counts
  // below.
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Sekce(Id,Nazev) VALUES (5,' Pět '),(7,'')")), SQLITE_OK);
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO Zarizeni(Id,Nazev,Sekce) VALUES (1,'a',5),(2,'b',7),(3,'c',7)")),
            SQLITE_OK);
  shelltest::Log log;
  QueryingList list(log);
  Neighbours::setDeviceList(&list);
  // The device list keeps its columns in PFields (the switch writes into the existing key).
  ASSERT_TRUE(RegistryCreateValue(HKEY_CURRENT_USER, PFieldsKey(), REG_SZ, vb::Variant(QStringLiteral("Count")),
                                  vb::Variant(QStringLiteral("0"))));
  // The switch writes the section into an existing PFields key, so the Count value above has to
  // exist before login.
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  // Drops the login's own list calls so the log shows only the switches.
  log.clear();
  izorv::shell::SwitchSection(*w, 2);
  EXPECT_EQ(nSekce, 7);
  // A record selection's filter survives the switch.
  list.where = SqlCondition{QStringLiteral("AND Nazev = ?"), {vb::Variant(QStringLiteral("c"))}};
  // Switching with the selection filter on keeps it and the section filter together: only device 3
  // is named c and in section 7, so 1.
  izorv::shell::SwitchSection(*w, 2);
  list.where = {};
  izorv::shell::SwitchSection(*w, 0);
  // Each switch runs the list and then NastavMenu: section 7 gives 2 devices, 7 with the filter 1,
  // all records 3.
  EXPECT_EQ(log,
            (QStringList{QStringLiteral("2"), QStringLiteral("list.NastavMenu"), QStringLiteral("1"),
                         QStringLiteral("list.NastavMenu"), QStringLiteral("3"), QStringLiteral("list.NastavMenu")}));
  izorv::shell::SwitchSection(*w, 2);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Sekce 7 ]"));
  // The chosen section id is remembered in PFields; all records is stored as 0.
  EXPECT_EQ(get(QStringLiteral("Sekce"), PFieldsKey()), QStringLiteral("7"));
  // The status panel shows the count of the three devices in section 7.
  EXPECT_EQ(w->StatusPanel(1), QStringLiteral("Počet záznamů: 3"));
  izorv::shell::SwitchSection(*w, 1);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Pět ]"));
  izorv::shell::SwitchSection(*w, 0);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Zorv [ Všechny záznamy ]"));
  EXPECT_EQ(get(QStringLiteral("Sekce"), PFieldsKey()), QStringLiteral("0"));
  // SectionName gives no name for 0, trims stored spaces, and falls back to Sekce followed by the
  // id for an id without a row.
  EXPECT_EQ(izorv::shell::SectionName(0), QString());
  EXPECT_EQ(izorv::shell::SectionName(5), QStringLiteral("Pět"));
  EXPECT_EQ(izorv::shell::SectionName(99), QStringLiteral("Sekce 99"));
}

// The orderly exit removes everything the login wrote: its locks, its login row and its S_Log_
// table, releases the session table hold, and leaves the other user's lock in place.
TEST_F(Login, TheOrderlyExitLeavesNoRowsOfTheUser) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  ASSERT_EQ(exec(QStringLiteral("INSERT INTO S_Lock(Funkce,Id,Uzivatel) VALUES ('Karta',8,'spravce')")), SQLITE_OK);
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  // Locks are taken through the library so the exit has rows of its own user to remove.
  ASSERT_TRUE(izorv::AcquireLock(QStringLiteral("CisOrg")));
  ASSERT_TRUE(izorv::AcquireLock(QStringLiteral("Karta"), vb::Variant(int32_t(3))));

  izorv::shell::OrderlyExit(*w);
  EXPECT_FALSE(izorv::shell::SessionActive());
  EXPECT_EQ(q(QStringLiteral("SELECT Uzivatel FROM S_Lock")), QStringList{QStringLiteral("spravce")});
  EXPECT_TRUE(q(QStringLiteral("SELECT * FROM S_Prihlaseni")).isEmpty());
  EXPECT_TRUE(q(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log_%'")).isEmpty());
  EXPECT_FALSE(conn().isTableHeld(izorv::SessionTableName(login)));
  // The users' list shows the last login.
  EXPECT_EQ(q(QStringLiteral("SELECT PocLog, LastLog FROM Uzivatele WHERE Uzivatel = ") + who()),
            QStringList{QStringLiteral("5|2026-02-01 10:00:00")});
  // A second exit finds nothing to do.
  izorv::shell::OrderlyExit(*w);
}

}  // namespace

namespace {

// The log lines of one category written while it lives.
class LogCapture {
 public:
  // Routes all Qt messages to handle while the object lives, keeping the handler it replaced for
  // the destructor.
  explicit LogCapture(const char* category) : m_category(category) {
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
  }
  // Restores the previous handler, so messages after the capture go where they did before.
  ~LogCapture() {
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
  }
  // Messages of the chosen category, in the order they arrived.
  QStringList lines;

 private:
  // Keeps only messages whose category string equals the chosen one; others are dropped, not
  // passed to the previous handler.
  static void handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (s_current && context.category && QString::fromLatin1(context.category) == QLatin1String(s_current->m_category))
      s_current->lines << text;
  }
  // Only one capture can be current, as the handler is static and reaches the object through this
  // pointer.
  static inline LogCapture* s_current = nullptr;
  const char* m_category;
  QtMessageHandler m_previous = nullptr;
};

// A logout that fails is rolled back as a whole and logged with the database's reason; the
// rows stay for the liveness test of the next login.
TEST_F(Login, AFailedLogoutIsRolledBackAndLogged) {
  // Renaming S_Prihlaseni makes the logout's statements fail inside its transaction.
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  ASSERT_EQ(exec(QStringLiteral("ALTER TABLE S_Prihlaseni RENAME TO S_Prihlaseni_jinde")), SQLITE_OK);
  LogCapture log("izorv.shell");
  // Logout reports the failure, writes exactly one line naming the failing table, keeps the S_Log_
  // table, so nothing of the logout stayed, and leaves no transaction open.
  EXPECT_FALSE(izorv::shell::Logout());
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_TRUE(log.lines.first().contains(QStringLiteral("logout failed"))) << log.lines.first().toStdString();
  EXPECT_TRUE(log.lines.first().contains(QStringLiteral("S_Prihlaseni"))) << log.lines.first().toStdString();
  EXPECT_EQ(q(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log_%'")),
            QStringList{izorv::SessionTableName(login)});
  EXPECT_EQ(conn().transactionLevel(), 0);
}

// SIGTERM runs the same logout as the orderly exit: the handler's work goes through the event
// loop, and the process end it triggers is swapped for a callback so the test can check the
// result.
TEST_F(Login, SigtermLogsOutAsTheExitDoes) {
  registerAdmin(QStringLiteral("spravce"));
  registerMe();
  ui::MsgBoxScript boxes;
  ASSERT_EQ(LoginUser(*w), LoginResult::LoggedIn);
  izorv::shell::InstallTerminationHandlers(*w);
  bool ended = false;
  izorv::shell::SetTerminationEnd([&] { ended = true; });  // the test process goes on
  ::raise(SIGTERM);
  // Gives the handler up to 50 rounds of event processing, 20 ms each, to finish.
  for (int i = 0; i < 50 && !ended; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The callback captures a local of this test; clearing it keeps a later termination from calling
  // into a dead frame.
  izorv::shell::SetTerminationEnd({});
  EXPECT_TRUE(ended);
  EXPECT_FALSE(izorv::shell::SessionActive());
  EXPECT_TRUE(q(QStringLiteral("SELECT * FROM S_Prihlaseni")).isEmpty());
  EXPECT_TRUE(q(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'S_Log_%'")).isEmpty());
}

}  // namespace
